// The desktop commands: updates, links, the extension's folder, saved pages read offline, saving a file.
// save_file's argument is the raw request body itself, which its body takes
// from the call; it reads no key.
#pragma once

#include "app_lib/commands/file_save.h"
#include "app_lib/commands/links.h"
#include "app_lib/commands/offline_page.h"
#include "app_lib/commands/updater.h"
#include "surface/command_row.h"

namespace app_lib::surface {

inline constexpr CommandRow kDesktopRows[] = {
    async_row<&commands::check_update>("check_update"),
    async_row<&commands::install_update>("install_update"),
    async_row<&commands::open_external_url>("open_external_url", str("url")),
    async_row<&commands::reveal_extension_folder>("reveal_extension_folder"),
    async_row<&commands::read_offline_page>("read_offline_page", str("pageUuid")),
    raw_body_row<&commands::save_file>("save_file"),
};

}  // namespace app_lib::surface
