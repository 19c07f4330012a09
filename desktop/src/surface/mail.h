// The local mail store's commands.
#pragma once

#include "app_lib/commands/mail.h"
#include "surface/command_row.h"

namespace app_lib::surface {

// Binds the local mail commands as synchronous rows, so their bodies run on the dispatching thread
// and need the managed state only if they take it. Each row's keys are read in order and passed on
// by position, so move_email_message must keep messageId before targetFolderId: both are integers
// and a swap would compile. add_email_draft reads ten keys, exactly kMaxKeys, so an eleventh would
// fail the assertion in make_row until that limit is raised. update_email_draft_content reads only
// the draft's id, addressees, subject and bodies; the account and reply details are given when the
// draft is added.
inline constexpr CommandRow kMailRows[] = {
    sync_row<&commands::list_email_accounts>("list_email_accounts"),
    sync_row<&commands::list_email_folders>("list_email_folders", i64("accountId")),
    sync_row<&commands::set_email_folder_offline_policy>("set_email_folder_offline_policy", i64("folderId"), str("policy"), opt_i64("limit")),
    sync_row<&commands::list_email_messages>("list_email_messages", i64("folderId"), i64("offset"), i64("limit")),
    sync_row<&commands::count_email_messages>("count_email_messages", i64("folderId")),
    sync_row<&commands::get_email_message>("get_email_message", i64("messageId")),
    sync_row<&commands::list_email_attachments>("list_email_attachments", i64("messageId")),
    sync_row<&commands::set_email_message_read>("set_email_message_read", i64("messageId"), boolean("isRead")),
    sync_row<&commands::set_email_message_starred>("set_email_message_starred", i64("messageId"), boolean("isStarred")),
    sync_row<&commands::move_email_message>("move_email_message", i64("messageId"), i64("targetFolderId")),
    sync_row<&commands::delete_email_message>("delete_email_message", i64("messageId")),
    sync_row<&commands::list_email_drafts>("list_email_drafts", i64("accountId")),
    sync_row<&commands::add_email_draft>("add_email_draft", i64("accountId"), str("toAddrs"), str("ccAddrs"), str("bccAddrs"), str("subject"),
                 str("bodyText"), str("bodyHtml"), str("replyKind"), opt_str("inReplyToProviderMessageId"),
                 opt_str("inReplyToThreadId")),
    sync_row<&commands::update_email_draft_content>("update_email_draft_content", i64("draftId"), str("toAddrs"), str("ccAddrs"), str("bccAddrs"),
                 str("subject"), str("bodyText"), str("bodyHtml")),
    sync_row<&commands::queue_email_draft_send>("queue_email_draft_send", i64("draftId")),
    sync_row<&commands::delete_email_draft>("delete_email_draft", i64("draftId")),
};

}  // namespace app_lib::surface
