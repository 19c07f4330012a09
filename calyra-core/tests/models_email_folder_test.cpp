// Mail accounts and folders.
#include <gtest/gtest.h>

#include "calyra_core/models/email_account.h"
#include "calyra_core/models/email_folder.h"
#include "support/mail_rows.h"
#include "support/result_helpers.h"
#include "support/temp_db.h"

using calyra_core::testing::kOpTime;

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::error_of;
using calyra_core::testing::ids_of;
using calyra_core::testing::insert_email_account;
using calyra_core::testing::insert_email_folder;
using calyra_core::testing::must;

namespace {

using Ids = std::vector<std::int64_t>;

// Position decides the order and the id settles ties: first and twin share position 1 and come
// back in insertion order, and late at position 2 follows them although it was inserted before
// both.
TEST(EmailAccount, ListsLiveAccountsByPositionThenId) {
  calyra_core::testing::TempDb db;
  EXPECT_TRUE(must(email_account::list(db.conn())).empty());
  auto late = insert_email_account(db.conn(), "c@example.org", 2);
  auto first = insert_email_account(db.conn(), "a@example.org", 1);
  auto twin = insert_email_account(db.conn(), "b@example.org", 1);
  // Position 0 would put this account at the head of the list, so its absence shows that the
  // deletion mark filters it out.
  auto gone = insert_email_account(db.conn(), "d@example.org", 0);
  must(db.conn().execute("UPDATE email_accounts SET deleted_at = datetime('now') WHERE id = ?1", {gone}));

  EXPECT_EQ(ids_of(must(email_account::list(db.conn()))), (Ids{first, twin, late}));
  auto a = must(email_account::get(db.conn(), first));
  EXPECT_EQ(a.provider, "gmail");
  EXPECT_EQ(a.email_address, "a@example.org");
  EXPECT_EQ(a.display_name, "");
  EXPECT_EQ(a.status, "connected");
  // get pays no attention to the deletion mark, so a marked account can still be read by its id.
  EXPECT_TRUE(must(email_account::get(db.conn(), gone)).deleted_at.has_value());
  EXPECT_EQ(error_of(email_account::get(db.conn(), 999)), "sqlite: Query returned no rows");
}

TEST(EmailFolder, ListsLiveFoldersOfOneAccount) {
  calyra_core::testing::TempDb db;
  auto acct = insert_email_account(db.conn(), "a@example.org");
  auto other = insert_email_account(db.conn(), "b@example.org");
  // Positions 5, 1 and 1 have to come back as inbox, twin, sent, with the lower id first in the
  // tie.
  auto sent = insert_email_folder(db.conn(), acct, "Sent", 5);
  auto inbox = insert_email_folder(db.conn(), acct, "Inbox", 1);
  auto twin = insert_email_folder(db.conn(), acct, "Twin", 1);
  // This folder and Elsewhere both sit at position 0, so either would head the list if the
  // deletion mark or the account were not checked.
  auto gone = insert_email_folder(db.conn(), acct, "Gone", 0);
  insert_email_folder(db.conn(), other, "Elsewhere", 0);
  must(db.conn().execute("UPDATE email_folders SET deleted_at = datetime('now') WHERE id = ?1", {gone}));

  EXPECT_EQ(ids_of(must(email_folder::list_for_account(db.conn(), acct))), (Ids{inbox, twin, sent}));
  // An unknown account gives an empty list and no error, whereas get fails on an unknown id.
  EXPECT_TRUE(must(email_folder::list_for_account(db.conn(), 999)).empty());
  auto f = must(email_folder::get(db.conn(), inbox));
  EXPECT_EQ(f.account_id, acct);
  EXPECT_EQ(f.name, "Inbox");
  EXPECT_EQ(f.kind, "user");
  EXPECT_EQ(f.offline_limit, std::nullopt);
  EXPECT_EQ(f.unread_count, 0);
  EXPECT_TRUE(must(email_folder::get(db.conn(), gone)).deleted_at.has_value());
  EXPECT_EQ(error_of(email_folder::get(db.conn(), 999)), "sqlite: Query returned no rows");
}

TEST(EmailFolder, OfflinePolicyIsWrittenAsGivenOnAnyRow) {
  calyra_core::testing::TempDb db;
  auto acct = insert_email_account(db.conn(), "a@example.org");
  auto folder = insert_email_folder(db.conn(), acct, "Inbox");
  // The folder is marked deleted and given an old updated_at, so the first write below shows both
  // that a marked row still takes a policy and that the write stamps it anew.
  must(db.conn().execute("UPDATE email_folders SET deleted_at = '2000-01-01 00:00:00', updated_at = "
                         "'2000-01-01 00:00:00' WHERE id = ?1",
                         {folder}));

  // The last pair, whatever with -1, shows that policy and limit are stored without a check. A
  // limit of 0 and an absent one stay distinct.
  struct Case {
    const char* policy;
    std::optional<std::int64_t> limit;
  } cases[] = {{"offline", 0}, {"online", std::nullopt}, {"offline", 250}, {"whatever", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.policy);
    must(email_folder::set_offline_policy(db.conn(), folder, c.policy, c.limit, kOpTime));
    auto f = must(email_folder::get(db.conn(), folder));
    EXPECT_EQ(f.offline_policy, c.policy);
    EXPECT_EQ(f.offline_limit, c.limit);
    EXPECT_NE(f.updated_at, "2000-01-01 00:00:00");
  }
  // Writing to an id without a row succeeds.
  must(email_folder::set_offline_policy(db.conn(), 999, "offline", 0, kOpTime));
}

}  // namespace
