/*
 * Checks paging, counting, flags, moving and deletion of email messages, and the listing of their
 * attachments. The fixture gives each test one account with an inbox and an archive folder;
 * helpers insert rows, and the email_message functions then read or change them. Deletion only
 * sets a mark: lists and counts skip marked rows, while get and set_read still reach them. Raw SQL
 * puts in old stamps and misleading counters that show which values a call really uses or touches.
 */
#include <gtest/gtest.h>

#include "calyra_core/models/email_message.h"
#include "support/db_test.h"
#include "support/mail_rows.h"
#include "support/result_helpers.h"

using calyra_core::testing::kOpTime;

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::error_of;
using calyra_core::testing::must;

namespace {

using Ids = std::vector<std::int64_t>;

class EmailMessageTest : public calyra_core::testing::DbTest {
 protected:
  // The account has to exist before the folders, since both are inserted with its id.
  void SetUp() override {
    account_ = calyra_core::testing::insert_email_account(conn(), "me@example.org");
    inbox_ = calyra_core::testing::insert_email_folder(conn(), account_, "INBOX");
    archive_ = calyra_core::testing::insert_email_folder(conn(), account_, "Archive");
  }
  // Folder 0 stands for the inbox. The default cannot be inbox_ itself, because a default argument
  // may not use a non-static member.
  std::int64_t message(std::string_view sent_at, std::int64_t folder = 0) {
    return calyra_core::testing::insert_email_message(conn(), account_, folder ? folder : inbox_, sent_at);
  }
  email_message::EmailMessage get(std::int64_t id) { return must(email_message::get(conn(), id)); }
  // Returns only the ids, in list order, so that a whole page can be compared with one expected
  // vector.
  Ids page(std::int64_t offset, std::int64_t limit) {
    return calyra_core::testing::ids_of(must(email_message::list_for_folder(conn(), inbox_, offset, limit)));
  }
  std::int64_t account_ = 0, inbox_ = 0, archive_ = 0;
};

// A folder's page comes straight from an index, in its order: no sort of
// the whole folder for every page of a large one.
TEST_F(EmailMessageTest, PageOfAFolderIsReadThroughAnIndexWithoutSorting) {
  // The query is spelled out here and not taken from list_for_folder, so the plan speaks for that
  // function only while both use the same filter and order. A change to the one needs the same
  // change to the other.
  auto plan = conn().query_map(
      "EXPLAIN QUERY PLAN SELECT id FROM email_messages WHERE folder_id = ?1 AND deleted_at IS NULL "
      "ORDER BY sent_at DESC, id DESC LIMIT ?2 OFFSET ?3",
      {inbox_, 50, 0}, [](const sql::Row& r) { return r.get<std::string>("detail"); });
  ASSERT_TRUE(plan) << plan.error().display();
  std::string steps;
  for (const auto& step : *plan) steps += step + "\n";
  EXPECT_NE(steps.find("USING INDEX idx_email_messages_folder_sent (folder_id=?)"), std::string::npos) << steps;
  // SQLite reports a separate sorting step as a TEMP B-TREE. Its absence means that the index
  // already delivers the rows by sent_at and id.
  EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << steps;
}

TEST_F(EmailMessageTest, PagesAreNewestFirstWithUndatedLast) {
  // Empty text sorts below any date, so in descending order the undated message comes last.
  auto undated = message("");
  auto older = message("2024-05-01 09:00:00");
  auto twin1 = message("2024-05-02 09:00:00");
  auto twin2 = message("2024-05-02 09:00:00");
  // This message and the archived one below are newer than the rest, so either would head the
  // first page if the deletion mark or the folder were not checked.
  auto gone = message("2024-06-01 09:00:00");
  message("2024-07-01 09:00:00", archive_);
  must(email_message::delete_(conn(), gone, kOpTime));

  // The inbox has four live messages. Offset 2 with limit 2 therefore gives the second half, and
  // offset 4 is the first one past the end, where the page is empty and no error is raised. The
  // twins share a date, so the higher id leads.
  struct Case {
    std::int64_t offset, limit;
    Ids expected;
  } cases[] = {
      {0, 10, {twin2, twin1, older, undated}},
      {0, 2, {twin2, twin1}},
      {2, 2, {older, undated}},
      {1, -1, {twin1, older, undated}},  // a negative limit returns the rest
      {4, 10, {}},
      {9, 10, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.offset << "/" << c.limit);
    EXPECT_EQ(page(c.offset, c.limit), c.expected);
  }
  EXPECT_EQ(must(email_message::count_in_folder(conn(), inbox_)), 4);
}

TEST_F(EmailMessageTest, CountIgnoresTheServersTotal) {
  message("2024-05-01 09:00:00");
  // The folder's own counters are set far from the real number, so a result of 1 can only come
  // from counting message rows.
  must(conn().execute("UPDATE email_folders SET total_count = 500, unread_count = 20 WHERE id = ?1", {inbox_}));
  EXPECT_EQ(must(email_message::count_in_folder(conn(), inbox_)), 1);
  EXPECT_EQ(must(email_message::count_in_folder(conn(), 999)), 0);
}

TEST_F(EmailMessageTest, ReadsDefaultsAndFlagWrites) {
  auto id = message("2024-05-01 09:00:00");
  auto m = get(id);
  EXPECT_EQ(m.account_id, account_);
  EXPECT_EQ(m.folder_id, inbox_);
  EXPECT_EQ(m.to_addrs, "[]");
  EXPECT_EQ(m.body_status, "pending");
  EXPECT_EQ(m.body_size_bytes, std::nullopt);
  EXPECT_FALSE(m.is_read);

  must(email_message::set_read(conn(), id, true, kOpTime));
  must(email_message::set_starred(conn(), id, true, kOpTime));
  // Reading the raw column shows that the flag is stored as 1 or 0, which a round trip through get
  // alone would not prove.
  EXPECT_EQ(conn().query_row<std::int64_t>("SELECT is_read FROM email_messages WHERE id = ?1", {id}).value(), 1);
  EXPECT_TRUE(get(id).is_starred);
  must(email_message::set_read(conn(), id, false, kOpTime));
  EXPECT_EQ(conn().query_row<std::int64_t>("SELECT is_read FROM email_messages WHERE id = ?1", {id}).value(), 0);

  // A deleted message is still found and still written.
  must(email_message::delete_(conn(), id, kOpTime));
  must(email_message::set_read(conn(), id, true, kOpTime));
  EXPECT_TRUE(get(id).is_read);
  EXPECT_TRUE(get(id).deleted_at.has_value());
  // The flag setters accept an id without a row, while get reports an error for it.
  must(email_message::set_starred(conn(), 999, true, kOpTime));
  EXPECT_EQ(error_of(email_message::get(conn(), 999)), "sqlite: Query returned no rows");
}

TEST_F(EmailMessageTest, MoveChangesFolderOnlyAndRefusesMissingFolder) {
  auto id = message("2024-05-01 09:00:00");
  must(email_message::move_to_folder(conn(), id, archive_, kOpTime));
  EXPECT_EQ(get(id).folder_id, archive_);
  EXPECT_EQ(get(id).account_id, account_);
  // The foreign key refuses folder 999, and the message stays in the archive, where the first move
  // put it.
  EXPECT_EQ(error_of(email_message::move_to_folder(conn(), id, 999, kOpTime)), "sqlite: FOREIGN KEY constraint failed");
  EXPECT_EQ(get(id).folder_id, archive_);
}

TEST_F(EmailMessageTest, DeleteMarksLiveAttachmentsWithTheMessage) {
  auto id = message("2024-05-01 09:00:00");
  auto kept = message("2024-05-02 09:00:00");
  auto a1 = calyra_core::testing::insert_email_attachment(conn(), id, "a.pdf");
  auto a2 = calyra_core::testing::insert_email_attachment(conn(), id, "b.png");
  auto early = calyra_core::testing::insert_email_attachment(conn(), id, "c.txt");
  auto other = calyra_core::testing::insert_email_attachment(conn(), kept, "d.txt");
  // This attachment is marked before its message is. The old stamp has to survive the delete,
  // which shows that only live attachments are marked.
  must(conn().execute("UPDATE email_attachments SET deleted_at = ?1, updated_at = ?1 WHERE id = ?2",
                      {kLongAgo, early}));
  EXPECT_EQ(must(email_message::list_attachments(conn(), id)).size(), 2u);

  must(email_message::delete_(conn(), id, kOpTime));

  // Reads the mark through SQL, because list_attachments leaves marked rows out.
  auto deleted_at = [&](std::int64_t att) {
    return conn()
        .query_row<std::optional<std::string>>("SELECT deleted_at FROM email_attachments WHERE id = ?1", {att})
        .value();
  };
  EXPECT_TRUE(deleted_at(a1).has_value());
  EXPECT_TRUE(deleted_at(a2).has_value());
  EXPECT_EQ(deleted_at(early), kLongAgo);
  EXPECT_EQ(deleted_at(other), std::nullopt);
  EXPECT_TRUE(must(email_message::list_attachments(conn(), id)).empty());
  EXPECT_EQ(must(email_message::list_attachments(conn(), kept)).size(), 1u);
  EXPECT_TRUE(get(id).deleted_at.has_value());

  // Again, and on a missing id: nothing changes.
  must(conn().execute("UPDATE email_messages SET deleted_at = ?1 WHERE id = ?2", {kLongAgo, id}));
  must(email_message::delete_(conn(), id, kOpTime));
  must(email_message::delete_(conn(), 999, kOpTime));
  EXPECT_EQ(get(id).deleted_at, kLongAgo);
}

TEST_F(EmailMessageTest, FailedDeleteMarksNeitherMessageNorAttachments) {
  auto id = message("2024-05-01 09:00:00");
  auto att = calyra_core::testing::insert_email_attachment(conn(), id, "a.pdf");
  // The trigger aborts updates of message rows but not of attachment rows. A mark on the
  // attachment would therefore remain if the two writes were not undone together.
  must(conn().execute_batch(
      "CREATE TRIGGER refuse_message_update BEFORE UPDATE ON email_messages "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  EXPECT_EQ(error_of(email_message::delete_(conn(), id, kOpTime)), "sqlite: refused");
  // Autocommit is on again, so the failed delete has left no transaction open on the connection.
  EXPECT_TRUE(conn().is_autocommit());
  EXPECT_EQ(must(email_message::list_attachments(conn(), id)).size(), 1u);
  EXPECT_EQ(must(email_message::list_attachments(conn(), id))[0].id, att);
}

TEST_F(EmailMessageTest, AttachmentsListInIdOrder) {
  auto id = message("2024-05-01 09:00:00");
  // The names run against the ids, z.pdf before a.pdf, so sorting by filename would give the
  // reverse order.
  auto a = calyra_core::testing::insert_email_attachment(conn(), id, "z.pdf");
  auto b = calyra_core::testing::insert_email_attachment(conn(), id, "a.pdf");
  auto atts = must(email_message::list_attachments(conn(), id));
  ASSERT_EQ(atts.size(), 2u);
  EXPECT_EQ(atts[0].id, a);
  EXPECT_EQ(atts[1].id, b);
  EXPECT_EQ(atts[1].filename, "a.pdf");
  EXPECT_EQ(atts[1].message_id, id);
  EXPECT_EQ(atts[1].mime, "");
  EXPECT_EQ(atts[1].size_bytes, 0);
}

}  // namespace
