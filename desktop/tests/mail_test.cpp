/*
 * Drives the mail commands over accounts, folders, messages and drafts and checks results, error
 * texts and JSON. Accounts, folders and messages are inserted straight into the database by
 * helpers, while drafts are made through the command under test. Each test then calls commands on
 * the same state and reads the effect back through other commands. A fixture without a database
 * covers the closed state.
 */
#include "app_lib/commands/mail.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calyra_core/models/email_draft.h"
#include "support/mail_rows.h"
#include "support/store_fixture.h"
#include "support/temp_db.h"

using calyra_core::testing::kOpTime;

namespace app_lib::commands {
namespace {

using calyra_core::sql::Connection;
namespace rows = calyra_core::testing;
// The answer for an id that matches no row, shared by the reads and changes that need exactly one.
const std::string kNoRows = "sqlite: Query returned no rows";

class MailTest : public testing::StoreTest {
 protected:
  // The ids of one account and its two folders, handed around together because a message needs
  // both an account and a folder.
  struct Mailbox {
    std::int64_t account = 0;
    std::int64_t inbox = 0;
    std::int64_t archive = 0;
  };

  // Call it once per address; a second mailbox gives a test a foreign account. The folders get
  // positions 0 and 1, so INBOX is expected first when they are listed.
  Mailbox mailbox(std::string_view address) {
    Mailbox box;
    sql([&](const Connection& conn) {
      box.account = rows::insert_email_account(conn, address);
      box.inbox = rows::insert_email_folder(conn, box.account, "INBOX", 0);
      box.archive = rows::insert_email_folder(conn, box.account, "Archive", 1);
    });
    return box;
  }

  // `n` messages in the folder; message i (from 0) was sent i minutes after
  // the first, so the last one inserted is the newest. Returns their ids.
  std::vector<std::int64_t> messages(const Mailbox& box, std::int64_t folder, int n) {
    std::vector<std::int64_t> ids;
    sql([&](const Connection& conn) {
      for (int i = 0; i < n; ++i) {
        // Minutes carry over into hours, so the times stay valid past 59: message 75 is sent at
        // 01:15. This works for up to 1440 messages, the minutes of one day.
        ids.push_back(rows::insert_email_message(conn, box.account, folder,
                                                 fmt::format("2026-01-01 {:02}:{:02}:00", i / 60, i % 60)));
      }
    });
    return ids;
  }

  // Leaves the recipients and the later optional fields empty, so that a test can see which
  // defaults the command fills in.
  std::int64_t draft(std::int64_t account) {
    auto id =
        add_email_draft(state(), account, "", "", "", "Hello", "Body", "<p>Body</p>", "", std::nullopt, std::nullopt);
    // EXPECT is used because gtest's ASSERT macros need a function that returns void. After a
    // failure the helper returns 0 and the test goes on.
    EXPECT_TRUE(id) << id.error();
    return id.value_or(0);
  }
};

std::vector<std::int64_t> ids_of(const std::vector<EmailMessageDto>& page) {
  std::vector<std::int64_t> ids;
  for (const auto& m : page) ids.push_back(m.id);
  return ids;
}

using MailClosedTest = testing::AppTest;  // no database opened

// The ids are arbitrary, since the closed database must be reported whatever they are.
TEST_F(MailClosedTest, EveryCommandAnswersNoDatabaseOpen) {
  const std::string closed = "no database open";
  EXPECT_EQ(list_email_accounts(state()).error(), closed);
  EXPECT_EQ(count_email_messages(state(), 1).error(), closed);
  EXPECT_EQ(get_email_message(state(), 1).error(), closed);
  EXPECT_EQ(queue_email_draft_send(state(), 1).error(), closed);
}

TEST_F(MailTest, MessagePagesReachTheQueryUnchanged) {
  auto box = mailbox("me@example.com");
  // 120 messages are more than two pages of 50, so the last page is a short one of 20.
  auto ids = messages(box, box.inbox, 120);
  // Messages are inserted oldest first, so the reversed ids are the order in which the list
  // command must return them.
  std::vector<std::int64_t> newest_first(ids.rbegin(), ids.rend());
  // The range must lie within the 120 ids, as the iterators are not checked: slice(100, 20) ends
  // exactly at the last one.
  auto slice = [&](std::size_t from, std::size_t count) {
    return std::vector<std::int64_t>(newest_first.begin() + from, newest_first.begin() + from + count);
  };

  struct Case {
    const char* name;
    std::int64_t offset, limit;
    std::vector<std::int64_t> expected;
  };
  // The limit goes to the query as it is: 0 gives no rows and a negative one lifts the limit, as
  // in SQLite's LIMIT. So offset 110 with limit -1 returns the remaining 120 - 110 = 10.
  const Case cases[] = {
      {"first page: the 50 newest", 0, 50, slice(0, 50)},
      {"past the end: the 20 oldest", 100, 50, slice(100, 20)},
      {"limit 0: nothing", 0, 0, {}},
      {"limit -1: everything", 0, -1, newest_first},
      {"negative limit from an offset: the rest", 110, -1, slice(110, 10)},
      {"negative offset counts as 0", -5, 3, slice(0, 3)},
  };
  for (const auto& c : cases) {
    auto page = list_email_messages(state(), box.inbox, c.offset, c.limit);
    ASSERT_TRUE(page) << c.name << ": " << page.error();
    // Comparing ids in order checks the sorting as well as the page's bounds.
    EXPECT_EQ(ids_of(*page), c.expected) << c.name;
  }
  EXPECT_EQ(count_email_messages(state(), box.inbox), 120);
  // An unknown folder is not an error here: it counts 0 messages and lists none.
  EXPECT_EQ(count_email_messages(state(), 999), 0);
  EXPECT_EQ(list_email_messages(state(), 999, 0, 50).value().size(), 0u);
}

TEST_F(MailTest, RecordsCarryEveryColumnInOrder) {
  auto box = mailbox("me@example.com");
  auto id = messages(box, box.inbox, 1).at(0);
  auto message = get_email_message(state(), id);
  ASSERT_TRUE(message) << message.error();
  // Parsing proves that the text is valid JSON and allows the keys to be counted; their order can
  // only be seen in the raw text.
  auto json = nlohmann::json::parse(to_json_text(*message));
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  // nlohmann sorts object keys; the text keeps the order, checked below.
  EXPECT_EQ(keys.size(), 21u);
  auto text = to_json_text(*message);
  EXPECT_TRUE(text.starts_with(fmt::format("{{\"id\":{},\"uuid\":", id))) << text;
  EXPECT_NE(text.find("\"isRead\":false,\"isStarred\":false,\"hasAttachments\":false"), std::string::npos) << text;
  // The closing brace is part of the match, so deletedAt must be the last key, and it is null for
  // a message that was not deleted.
  EXPECT_TRUE(text.ends_with("\"deletedAt\":null}")) << text;
  EXPECT_FALSE(json["createdAt"].get<std::string>().empty());

  auto folders = list_email_folders(state(), box.account).value();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0].name, "INBOX");
  // A new folder starts with the offline policy and no limit, which is written as null.
  EXPECT_NE(to_json_text(folders[0]).find("\"offlinePolicy\":\"offline\",\"offlineLimit\":null"), std::string::npos);
  auto accounts = list_email_accounts(state()).value();
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].email_address, "me@example.com");
}

TEST_F(MailTest, DraftsGetTheirDefaultsAndAnswerTheirId) {
  auto box = mailbox("me@example.com");
  auto first = draft(box.account);
  auto second = draft(box.account);
  // Ids grow with each insert, so the second draft has the higher one.
  EXPECT_GT(second, first);

  auto drafts = list_email_drafts(state(), box.account).value();
  ASSERT_EQ(drafts.size(), 2u);
  // The check does not depend on the order of the list: with two drafts, if the last is not the
  // first one made, the front one must be. The id is confirmed on the next line.
  const auto& d = drafts.back().id == first ? drafts.back() : drafts.front();
  EXPECT_EQ(d.id, first);
  // The empty recipient texts passed by draft() are stored as empty JSON arrays.
  EXPECT_EQ(d.to_addrs, "[]");
  EXPECT_EQ(d.cc_addrs, "[]");
  EXPECT_EQ(d.bcc_addrs, "[]");
  EXPECT_EQ(d.reply_kind, "new");
  EXPECT_EQ(d.status, "draft");
  EXPECT_EQ(d.send_error, std::nullopt);
  EXPECT_EQ(d.in_reply_to_provider_message_id, std::nullopt);
  EXPECT_NE(to_json_text(d).find("\"sendError\":null"), std::string::npos);

  // No account has the id 999, so the database refuses the insert. Only the prefix is compared,
  // which leaves the rest of SQLite's message open.
  auto no_account = add_email_draft(state(), 999, "", "", "", "", "", "", "", std::nullopt, std::nullopt);
  ASSERT_FALSE(no_account);
  EXPECT_TRUE(no_account.error().starts_with("sqlite: ")) << no_account.error();
}

TEST_F(MailTest, QueueingAndEditingKeepTheMutationsRules) {
  auto box = mailbox("me@example.com");
  auto id = draft(box.account);
  ASSERT_TRUE(queue_email_draft_send(state(), id));
  // Editing a queued draft is allowed and must not take it out of the queue. The empty cc text
  // becomes an empty array here as well.
  ASSERT_TRUE(update_email_draft_content(state(), id, "[\"A <a@example.com>\"]", "", "", "Re", "t", "h"));
  auto queued = list_email_drafts(state(), box.account).value().at(0);
  EXPECT_EQ(queued.status, "queued");
  EXPECT_EQ(queued.to_addrs, "[\"A <a@example.com>\"]");
  EXPECT_EQ(queued.cc_addrs, "[]");

  // A draft the server reports as sent is not queued (sent) again.
  sql([&](const Connection& conn) {
    // The status is set through the model, in place of a server's report. ASSERT works here
    // because the lambda returns nothing, but a failure would leave only the lambda and not the
    // test.
    ASSERT_TRUE(calyra_core::models::email_draft::set_status(conn, id, "sent", std::nullopt, kOpTime));
  });
  auto again = queue_email_draft_send(state(), id);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "invalid argument: this draft has already been sent");

  // After the delete the draft is gone from the list, and repeating the call must still succeed.
  ASSERT_TRUE(delete_email_draft(state(), id));
  EXPECT_TRUE(delete_email_draft(state(), id));  // a second delete is no error
  EXPECT_TRUE(list_email_drafts(state(), box.account).value().empty());
}

TEST_F(MailTest, MoveAcrossAccountsIsRefusedAndChangesNothing) {
  auto mine = mailbox("me@example.com");
  auto other = mailbox("other@example.com");
  auto id = messages(mine, mine.inbox, 1).at(0);

  auto refused = move_email_message(state(), id, other.inbox);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "invalid argument: cannot move a message across accounts");
  // Reads the message back to show that the refused move left it in its old folder.
  EXPECT_EQ(get_email_message(state(), id).value().folder_id, mine.inbox);

  // The same message can be moved within its own account, so the refusal above was due to the
  // account alone.
  ASSERT_TRUE(move_email_message(state(), id, mine.archive));
  EXPECT_EQ(get_email_message(state(), id).value().folder_id, mine.archive);
  EXPECT_EQ(count_email_messages(state(), mine.archive), 1);
}

TEST_F(MailTest, FlagsPolicyAndDeletion) {
  auto box = mailbox("me@example.com");
  auto id = messages(box, box.inbox, 1).at(0);
  ASSERT_TRUE(set_email_message_read(state(), id, true));
  ASSERT_TRUE(set_email_message_starred(state(), id, true));
  auto message = get_email_message(state(), id).value();
  EXPECT_TRUE(message.is_read);
  EXPECT_TRUE(message.is_starred);

  ASSERT_TRUE(set_email_folder_offline_policy(state(), box.inbox, "online", std::nullopt));
  EXPECT_EQ(list_email_folders(state(), box.account).value().at(0).offline_limit, std::nullopt);
  // A limit of 0 is a value of its own and must not be stored as "no limit", which is nullopt.
  ASSERT_TRUE(set_email_folder_offline_policy(state(), box.inbox, "offline", 0));
  auto folder = list_email_folders(state(), box.account).value().at(0);
  EXPECT_EQ(folder.offline_policy, "offline");
  EXPECT_EQ(folder.offline_limit, 0);

  // Deleting only marks the message: the folder's count drops to 0, but reading by id still finds
  // the row with deleted_at set.
  ASSERT_TRUE(delete_email_message(state(), id));
  EXPECT_EQ(count_email_messages(state(), box.inbox), 0);
  auto deleted = get_email_message(state(), id);
  ASSERT_TRUE(deleted);
  EXPECT_NE(deleted->deleted_at, std::nullopt);
}

// Lists treat an unknown parent as empty, while commands that address one row by its id answer
// with an error.
TEST_F(MailTest, AnIdOfNoRowFindsNothingOrAnswersNoRows) {
  EXPECT_TRUE(list_email_folders(state(), 999).value().empty());
  EXPECT_TRUE(list_email_attachments(state(), 999).value().empty());
  EXPECT_TRUE(list_email_drafts(state(), 999).value().empty());
  EXPECT_EQ(get_email_message(state(), 999).error(), kNoRows);
  EXPECT_EQ(set_email_message_read(state(), 999, true).error(), kNoRows);
  EXPECT_EQ(set_email_folder_offline_policy(state(), 999, "online", std::nullopt).error(), kNoRows);
  EXPECT_EQ(queue_email_draft_send(state(), 999).error(), kNoRows);
}

}  // namespace
}  // namespace app_lib::commands
