/*
 * Gives the shared settling of crossed moves and deletes what it needs for mail: which tombstones
 * come back, how to walk from a row up to its containers, and which deletes run again through
 * which applier.
 */
#include "crossed_delete_mail.h"

#include "calyra_sync_engine/appliers/email.h"

namespace calyra_sync_engine::crossed_delete {
namespace {

// Folders and accounts are missing on purpose of the walk: their deletes are applied again, but
// their own tombstones are not lifted through this table.
constexpr std::array<Table, 2> kMailTables{{{"email_messages", "email_message"},
                                            {"email_attachments", "email_attachment"}}};

// A message reaches its folder and its account; an attachment, its message;
// a folder, its account.
constexpr std::string_view kMailReaching = REACHING(
    "SELECT uuid FROM email_messages WHERE deleted_at IN (?1, ?2) UNION SELECT uuid FROM email_attachments WHERE "
    "deleted_at IN (?1, ?2)",
    " UNION SELECT f.uuid FROM named n JOIN email_messages m ON m.uuid = n.uuid JOIN email_folders f ON f.id = "
    "m.folder_id UNION SELECT a.uuid FROM named n JOIN email_messages m ON m.uuid = n.uuid JOIN email_accounts a ON "
    "a.id = m.account_id UNION SELECT m.uuid FROM named n JOIN email_attachments t ON t.uuid = n.uuid JOIN "
    "email_messages m ON m.id = t.message_id UNION SELECT a.uuid FROM named n JOIN email_folders f ON f.uuid = "
    "n.uuid JOIN email_accounts a ON a.id = f.account_id");

// The last branch takes whatever is not named before it, so a type added to the JSON list in kMail
// needs its own case here.
Applier mail_applier(std::string_view entity) {
  return entity == "email_account"   ? email::apply_email_account
         : entity == "email_folder"  ? email::apply_email_folder
         : entity == "email_message" ? email::apply_email_message
                                     : email::apply_email_attachment;
}

// The empty first member is the list of blanked texts; the three hooks after the applier keep
// their null defaults.
constexpr Family kMail{{},
                       kMailTables,
                       kMailReaching,
                       R"(["email_account", "email_folder", "email_message", "email_attachment"])",
                       mail_applier};

}  // namespace

const Family& mail_messages() { return kMail; }

}  // namespace calyra_sync_engine::crossed_delete
