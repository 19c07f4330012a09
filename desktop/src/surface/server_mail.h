// The server mail commands: accounts held by the server and their messages read online.
#pragma once

#include "app_lib/commands/server_mail.h"
#include "surface/command_row.h"

namespace app_lib::surface {

// Maps the server mail command names to their functions and payload keys, built with async_row
// where the reading, tag and task tables use sync_row. Only pageToken, limit and targetFolderUuid
// may be missing or null. A limit that is negative or above 4294967295 is refused while it is
// read, as an invalid value.
inline constexpr CommandRow kServerMailRows[] = {
    async_row<&commands::mail_status>("mail_status"),
    async_row<&commands::start_mail_oauth>("start_mail_oauth", str("provider")),
    async_row<&commands::disconnect_mail_account>("disconnect_mail_account", str("accountUuid")),
    async_row<&commands::list_online_messages>("list_online_messages", str("accountUuid"), str("folderUuid"), opt_str("pageToken"),
                  opt_u32("limit")),
    async_row<&commands::get_online_message>("get_online_message", str("accountUuid"), str("providerId")),
    async_row<&commands::online_message_action>("online_message_action", str("accountUuid"), str("providerId"), str("kind"),
                  opt_str("targetFolderUuid")),
    async_row<&commands::mail_body_token>("mail_body_token", str("messageUuid")),
    async_row<&commands::mail_attachment_token>("mail_attachment_token", str("messageUuid"), str("attUuid")),
};

}  // namespace app_lib::surface
