#include "app_lib/commands/links.h"

#include "app_lib/commands/extension.h"
#include "app_lib/shell/capability.h"
#include "calyra_core/text.h"
#include "calyra_core/try.h"
#include "commands/blocking_pool.h"

namespace app_lib::commands {

CommandResult<std::monostate> open_external_url(AppHandle& app, std::string url) {
  TRY(shell::check_open_url(url));
  TRY(app.open_with_system(url));
  return std::monostate{};
}

CommandResult<std::string> reveal_extension_folder(AppHandle& app, AppState& state) {
  LET(folder, detail::on_blocking_pool(state, [&app] { return install_unpacked_extension(app); }));
  TRY(app.open_path(folder));
  return calyra_core::utf8_lossy(folder.native());
}

}  // namespace app_lib::commands
