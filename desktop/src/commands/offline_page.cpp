#include "app_lib/commands/offline_page.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "app_lib/commands/store.h"
#include "calyra_app_shared/api/request_road.h"
#include "calyra_app_shared/sync_engine/offline_copy.h"
#include "calyra_app_shared/whole_file.h"
#include "calyra_core/paths.h"
#include "calyra_core/try.h"
#include "calyra_mhtml/convert.h"
#include "commands/blocking_pool.h"

namespace app_lib::commands {
namespace {

namespace fs = std::filesystem;
namespace paths = calyra_core::paths;
using detail::on_blocking_pool;

// Where the page's copy lies for the signed-in user.
struct PageCopy {
  fs::path data_dir;
  std::string user_id;
  std::string uuid;
  fs::path file;
};

CommandResult<PageCopy> locate_copy(const ApiClient& api, std::string uuid) {
  if (auto valid = paths::check_saved_page_uuid(uuid); !valid) return std::unexpected(valid.error().display());
  auto tokens = api.tokens();
  if (!tokens) return std::unexpected(std::string(kNotAuthenticated));
  auto data_dir = paths::project_data_dir(store_name());
  if (!data_dir) return std::unexpected(data_dir.error().display());
  auto file = paths::saved_page_file(*data_dir, tokens->user_id, uuid);
  if (!file) return std::unexpected(file.error().display());
  return PageCopy{std::move(*data_dir), std::move(tokens->user_id), std::move(uuid), std::move(*file)};
}

// The archive from the server, kept as the page's copy. A copy that cannot
// be stored costs only a later fetch, so only a crash of a step fails the
// call. The folder is made before the request, not by the store after it:
// a folder removed while the archive is on its way (the account deleted)
// stays removed.
CommandResult<std::string> fetch_and_keep(AppState& state, const PageCopy& copy) {
  TRY(on_blocking_pool(state, [folder = copy.file.parent_path()] {
    std::error_code ignored;
    return fs::create_directories(folder, ignored);
  }));
  auto fetched = calyra_app_shared::api::get_bytes(state.api, copy.uuid, copy.user_id);
  if (!fetched) return std::unexpected(std::string(kNotSavedOnDevice) + fetched.error().display() + ")");
  TRY(on_blocking_pool(state, [&copy, &bytes = *fetched] {
    return calyra_app_shared::sync_engine::store_offline_copy(copy.data_dir, copy.user_id, copy.uuid, bytes);
  }));
  return std::move(*fetched);
}

// A copy that does not convert (cut short by a write that was not yet
// made through a temporary file) would otherwise be answered for good.
CommandResult<bool> remove_copy(AppState& state, const PageCopy& copy) {
  return on_blocking_pool(state, [&file = copy.file] {
    std::error_code ignored;
    return fs::remove(file, ignored);
  });
}

}  // namespace

CommandResult<std::string> read_offline_page(AppState& state, std::string page_uuid) {
  LET(copy, locate_copy(state.api, std::move(page_uuid)));
  LET(stored, on_blocking_pool(state, [&file = copy.file] { return calyra_app_shared::read_whole_file(file); }));
  const bool from_device = stored.has_value();
  std::string archive;
  if (from_device) {
    archive = std::move(*stored);
  } else {
    LET(fetched, fetch_and_keep(state, copy));
    archive = std::move(fetched);
  }
  LET(html, on_blocking_pool(state, [bytes = std::move(archive)] { return calyra_mhtml::mhtml_to_html(bytes); }));
  if (html) return std::move(*html);
  if (from_device) TRY(remove_copy(state, copy));
  return std::unexpected(html.error().display());
}

}  // namespace app_lib::commands
