// The server mail commands: accounts held by the server and their messages read online.
#pragma once

#include "surface/command_row.h"

namespace app_lib::surface {

inline constexpr CommandRow kServerMailRows[] = {
    async_row<kNotInThisBuild>("mail_status"),
    async_row<kNotInThisBuild>("start_mail_oauth", str("provider")),
    async_row<kNotInThisBuild>("disconnect_mail_account", str("accountUuid")),
    async_row<kNotInThisBuild>("list_online_messages", str("accountUuid"), str("folderUuid"), opt_str("pageToken"),
                  opt_u32("limit")),
    async_row<kNotInThisBuild>("get_online_message", str("accountUuid"), str("providerId")),
    async_row<kNotInThisBuild>("online_message_action", str("accountUuid"), str("providerId"), str("kind"),
                  opt_str("targetFolderUuid")),
    async_row<kNotInThisBuild>("mail_body_token", str("messageUuid")),
    async_row<kNotInThisBuild>("mail_attachment_token", str("messageUuid"), str("attUuid")),
};

}  // namespace app_lib::surface
