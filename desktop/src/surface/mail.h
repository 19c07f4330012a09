// The local mail store's commands.
#pragma once

#include "surface/command_row.h"

namespace app_lib::surface {

inline constexpr CommandRow kMailRows[] = {
    sync_row<kNotInThisBuild>("list_email_accounts"),
    sync_row<kNotInThisBuild>("list_email_folders", i64("accountId")),
    sync_row<kNotInThisBuild>("set_email_folder_offline_policy", i64("folderId"), str("policy"), opt_i64("limit")),
    sync_row<kNotInThisBuild>("list_email_messages", i64("folderId"), i64("offset"), i64("limit")),
    sync_row<kNotInThisBuild>("count_email_messages", i64("folderId")),
    sync_row<kNotInThisBuild>("get_email_message", i64("messageId")),
    sync_row<kNotInThisBuild>("list_email_attachments", i64("messageId")),
    sync_row<kNotInThisBuild>("set_email_message_read", i64("messageId"), boolean("isRead")),
    sync_row<kNotInThisBuild>("set_email_message_starred", i64("messageId"), boolean("isStarred")),
    sync_row<kNotInThisBuild>("move_email_message", i64("messageId"), i64("targetFolderId")),
    sync_row<kNotInThisBuild>("delete_email_message", i64("messageId")),
    sync_row<kNotInThisBuild>("list_email_drafts", i64("accountId")),
    sync_row<kNotInThisBuild>("add_email_draft", i64("accountId"), str("toAddrs"), str("ccAddrs"), str("bccAddrs"), str("subject"),
                 str("bodyText"), str("bodyHtml"), str("replyKind"), opt_str("inReplyToProviderMessageId"),
                 opt_str("inReplyToThreadId")),
    sync_row<kNotInThisBuild>("update_email_draft_content", i64("draftId"), str("toAddrs"), str("ccAddrs"), str("bccAddrs"),
                 str("subject"), str("bodyText"), str("bodyHtml")),
    sync_row<kNotInThisBuild>("queue_email_draft_send", i64("draftId")),
    sync_row<kNotInThisBuild>("delete_email_draft", i64("draftId")),
};

}  // namespace app_lib::surface
