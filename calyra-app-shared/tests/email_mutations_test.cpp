// The mail mutations: the exact operations of drafts, messages and folders,
// the refused re-queue of a draft being or already sent, and refusals that
// record nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "calyra_app_shared/mutations/email.h"
#include "calyra_core/models/email_account.h"
#include "calyra_core/models/email_draft.h"
#include "calyra_core/models/email_folder.h"
#include "calyra_core/models/email_message.h"
#include "support/mail_rows.h"
#include "support/mutation_db.h"
#include "support/temp_db.h"

using calyra_core::testing::kOpTime;

namespace calyra_app_shared::testing {
namespace {

namespace account = calyra_core::models::email_account;
namespace draft = calyra_core::models::email_draft;
namespace folder = calyra_core::models::email_folder;
namespace message = calyra_core::models::email_message;
using calyra_core::testing::insert_email_account;
using calyra_core::testing::insert_email_attachment;
using calyra_core::testing::insert_email_folder;
using calyra_core::testing::insert_email_message;
using Rows = std::vector<LogRow>;

// Fixture with two accounts: `inbox` and `archive` belong to `mine`, and `foreign` belongs to
// `theirs`, so a test can try both a permitted move and one across accounts. The rows come from
// the insert helpers and the model, not from the mutations, so the log is still empty when a test
// starts. Several tests rely on that and compare the whole log.
class EmailMutationTest : public MutationTest {
 protected:
  void SetUp() override {
    mine = insert_email_account(conn(), "me@example.com");
    theirs = insert_email_account(conn(), "other@example.com");
    inbox = insert_email_folder(conn(), mine, "Inbox");
    archive = insert_email_folder(conn(), mine, "Archive");
    foreign = insert_email_folder(conn(), theirs, "Inbox");
    // The uuid is read back because log values name the account by uuid, while the fixture
    // otherwise holds row ids.
    mine_uuid = must(account::get(conn(), mine)).uuid;
  }
  // Adds the draft through the model instead of the mutation, so it leaves no log entry. Tests
  // that need a logged creation call mutations::add_email_draft themselves.
  std::int64_t new_draft() {
    draft::NewEmailDraft d;
    d.account_id = mine;
    d.subject = "s";
    return must(draft::add(conn(), d));
  }
  // These three lookups also work after a delete: the delete tests below call them on deleted
  // rows, which stay in their tables with their uuid.
  std::string draft_uuid(std::int64_t id) { return must(draft::get(conn(), id)).uuid; }
  std::string message_uuid(std::int64_t id) { return must(message::get(conn(), id)).uuid; }
  std::string folder_uuid(std::int64_t id) { return must(folder::get(conn(), id)).uuid; }

  std::int64_t mine = 0, theirs = 0, inbox = 0, archive = 0, foreign = 0;
  std::string mine_uuid;
};

// Builds the log row expected for an update. `value` is the JSON text exactly as logged, so a
// caller passes true or null bare, but must put the quotes around a string itself.
LogRow update(const char* type, const std::string& uuid, const char* field, std::string value) {
  return LogRow{type, uuid, "update", field, std::move(value)};
}

// --- Drafts ---------------------------------------------------------------------

TEST_F(EmailMutationTest, AddDraftRecordsTwelveMembersWithAddressListsAsText) {
  struct Case {
    const char* name;
    std::function<void(mutations::NewEmailDraft&)> fill;
    // The part of the expected value that follows the account's uuid, which is not known until
    // SetUp has run. It therefore starts with the quote that closes the uuid: {"account_uuid":" +
    // uuid + ","bcc_addrs":... gives one JSON object.
    std::string value_after_account;
  };
  const std::vector<Case> cases = {
      {"empty lists, no reply references",
       [](auto& d) {
         d.subject = "Hello";
         d.body_text = "Hi";
         d.body_html = "<p>Hi</p>";
       },
       R"(","bcc_addrs":"[]","body_html":"<p>Hi</p>","body_text":"Hi","cc_addrs":"[]",)"
       R"("in_reply_to_provider_message_id":null,"in_reply_to_thread_id":null,"reply_kind":"new",)"
       R"("send_error":null,"status":"draft","subject":"Hello","to_addrs":"[]"})"},
      {"one address, a reply",
       [](auto& d) {
         d.to_addrs = R"(["Ann <ann@example.com>"])";
         d.subject = " Re: plans ";
         d.reply_kind = "reply";
         d.in_reply_to_provider_message_id = "m-1";
         d.in_reply_to_thread_id = "t-1";
       },
       R"(","bcc_addrs":"[]","body_html":"","body_text":"","cc_addrs":"[]",)"
       R"("in_reply_to_provider_message_id":"m-1","in_reply_to_thread_id":"t-1","reply_kind":"reply",)"
       R"("send_error":null,"status":"draft","subject":" Re: plans ","to_addrs":"[\"Ann <ann@example.com>\"]"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mutations::NewEmailDraft input;
    input.account_id = mine;
    c.fill(input);
    const std::int64_t id = must(mutations::add_email_draft(conn(), input, fake.hook()));
    const Rows rows = log_rows();
    // Stops the test here if nothing was logged, since back() on an empty vector is undefined.
    // Just the last row is compared because the entry of the previous case is still in the log.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), (LogRow{"email_draft", draft_uuid(id), "create", std::nullopt,
                                   R"({"account_uuid":")" + mine_uuid + c.value_after_account}));
    // The mutation takes no time argument, so there is no constant to expect; the stored row is
    // compared with last_timestamp() instead.
    EXPECT_EQ(must(draft::get(conn(), id)).updated_at, last_timestamp());
  }
}

TEST_F(EmailMutationTest, UpdatingTheContentOfAQueuedDraftRecordsSixTextsAndKeepsItQueued) {
  const std::int64_t id = new_draft();
  // Queued through the model, so this step logs nothing and the single content entry below can be
  // compared with the whole log.
  must(draft::set_status(conn(), id, "queued", std::nullopt, kOpTime));
  // The cc and bcc lists and the HTML body are left at their defaults on purpose: the entry must
  // hold the six texts in full, not just the three set here.
  mutations::EmailDraftContent content;
  content.to_addrs = R"(["Bo <bo@example.com>"])";
  content.subject = "New";
  // This is a real tab character. The expected value is a raw string, where \t is a backslash and
  // a t, that is, the JSON escape of the tab.
  content.body_text = "x\ty";
  must(mutations::update_email_draft_content(conn(), id, content, fake.hook()));
  EXPECT_EQ(log_rows(), (Rows{update("email_draft", draft_uuid(id), "content",
                                     R"({"bcc_addrs":"[]","body_html":"","body_text":"x\ty","cc_addrs":"[]",)"
                                     R"("subject":"New","to_addrs":"[\"Bo <bo@example.com>\"]"})")}));
  EXPECT_EQ(must(draft::get(conn(), id)).status, "queued");
}

TEST_F(EmailMutationTest, QueuingSendsDraftsQueuedAndFailedOnesButNotOnesBeingOrAlreadySent) {
  struct Case {
    const char* status;
    std::string error;  // "ok" when the draft is queued
  };
  const std::vector<Case> cases = {
      {"draft", "ok"},
      {"queued", "ok"},
      {"failed", "ok"},  // the retry
      {"sending", "invalid argument: this draft is already being sent"},
      {"sent", "invalid argument: this draft has already been sent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const std::int64_t id = new_draft();
    // The error text is set for each status, including those where it makes no sense, so that the
    // later check for an empty send_error proves that queuing cleared it.
    must(draft::set_status(conn(), id, c.status, std::string("mailbox full"), kOpTime));
    const std::string before = snapshot();
    // The log grows over the cases, so each one is measured against its own start: the three
    // accepted statuses take it from 0 to 3 entries, and the two refused ones leave it at 3.
    const std::size_t logged = log_rows().size();
    EXPECT_EQ(error_of(mutations::queue_email_draft_send(conn(), id, fake.hook())), c.error);
    // A refused draft must leave the snapshot as it was, which covers the status and the old error
    // text. The checks below are for accepted drafts.
    if (c.error != "ok") {
      EXPECT_EQ(snapshot(), before);
      continue;
    }
    const draft::EmailDraft row = must(draft::get(conn(), id));
    EXPECT_EQ(row.status, "queued");
    EXPECT_EQ(row.send_error, std::nullopt);
    const Rows rows = log_rows();
    ASSERT_EQ(rows.size(), logged + 1);
    // Status and error travel in one entry, so the cleared error is recorded together with the new
    // status. A draft that was already queued gets an entry as well.
    EXPECT_EQ(rows.back(),
              update("email_draft", row.uuid, "send_state", R"({"send_error":null,"status":"queued"})"));
  }
}

TEST_F(EmailMutationTest, DeletingADraftTwiceRecordsTwoDeletes) {
  const std::int64_t id = new_draft();
  must(mutations::delete_email_draft(conn(), id, fake.hook()));
  // Deleting a draft that is already deleted succeeds and is logged again. That differs from an id
  // that never existed, which is refused with "Query returned no rows".
  must(mutations::delete_email_draft(conn(), id, fake.hook()));
  const LogRow removal{"email_draft", draft_uuid(id), "delete", std::nullopt, std::nullopt};
  EXPECT_EQ(log_rows(), (Rows{removal, removal}));
}

// --- Messages and folders -------------------------------------------------------

TEST_F(EmailMutationTest, MessageAndFolderUpdatesRecordTheirValues) {
  const std::int64_t msg = insert_email_message(conn(), mine, inbox, "2026-01-01 10:00:00");
  // Marks the message read beforehand, unlogged, so that the first case sets a value that is
  // already there and must still be recorded.
  must(message::set_read(conn(), msg, true, kOpTime));
  const std::string m = message_uuid(msg);
  const std::string f = folder_uuid(inbox);
  struct Case {
    const char* name;
    // Wrapped in a function so that building the table changes nothing; the loop runs the
    // mutations in table order.
    std::function<mutations::MutationResult<void>()> mutate;
    LogRow expected;
  };
  // The cases share one message and one folder and build on each other: the second move finds the
  // message in `archive` because the case before put it there. Reordering them changes what they
  // test. For the policy, a missing limit is logged as null and a limit of 0 as 0, so the two stay
  // distinct, and an odd policy name or a negative limit is passed on unchanged.
  const std::vector<Case> cases = {
      {"read, also when it was", [&] { return mutations::set_email_message_read(conn(), msg, true, fake.hook()); },
       update("email_message", m, "is_read", "true")},
      {"unread", [&] { return mutations::set_email_message_read(conn(), msg, false, fake.hook()); },
       update("email_message", m, "is_read", "false")},
      {"starred", [&] { return mutations::set_email_message_starred(conn(), msg, true, fake.hook()); },
       update("email_message", m, "is_starred", "true")},
      {"moved to another folder of the account",
       [&] { return mutations::move_email_message(conn(), msg, archive, fake.hook()); },
       update("email_message", m, "folder_uuid", "\"" + folder_uuid(archive) + "\"")},
      {"moved to the folder it is in",
       [&] { return mutations::move_email_message(conn(), msg, archive, fake.hook()); },
       update("email_message", m, "folder_uuid", "\"" + folder_uuid(archive) + "\"")},
      {"policy without a limit",
       [&] { return mutations::set_email_folder_offline_policy(conn(), inbox, "offline", std::nullopt, fake.hook()); },
       update("email_folder", f, "offline_policy", R"({"offline_limit":null,"offline_policy":"offline"})")},
      {"policy with every message",
       [&] { return mutations::set_email_folder_offline_policy(conn(), inbox, "online", 0, fake.hook()); },
       update("email_folder", f, "offline_policy", R"({"offline_limit":0,"offline_policy":"online"})")},
      {"policy and limit as given",
       [&] { return mutations::set_email_folder_offline_policy(conn(), inbox, "sometimes", -1, fake.hook()); },
       update("email_folder", f, "offline_policy", R"({"offline_limit":-1,"offline_policy":"sometimes"})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = log_rows().size();
    must(c.mutate());
    const Rows rows = log_rows();
    // Exactly one new entry per mutation, also where the stored value stays the same.
    ASSERT_EQ(rows.size(), before + 1);
    EXPECT_EQ(rows.back(), c.expected);
  }
  EXPECT_EQ(must(message::get(conn(), msg)).folder_id, archive);
}

TEST_F(EmailMutationTest, DeletingAMessageRecordsOneDeleteAndNoneForItsAttachments) {
  const std::int64_t msg = insert_email_message(conn(), mine, inbox, "");
  const std::int64_t att = insert_email_attachment(conn(), msg, "a.pdf");
  insert_email_attachment(conn(), msg, "b.pdf");
  must(mutations::delete_email_message(conn(), msg, fake.hook()));
  EXPECT_EQ(log_rows(), (Rows{LogRow{"email_message", message_uuid(msg), "delete", std::nullopt, std::nullopt}}));
  // The attachment is marked deleted along with its message although the log has no entry for it.
  // The query reads the column directly to see the mark.
  EXPECT_TRUE(must(conn().query_row<bool>("SELECT deleted_at IS NOT NULL FROM email_attachments WHERE id = ?1",
                                          {att})));
}

TEST_F(EmailMutationTest, RefusalsAndMissingRowsRecordNothing) {
  const std::int64_t msg = insert_email_message(conn(), mine, inbox, "");
  // Each entry has a name, the attempt and the exact error text. 999 is an id that no row of this
  // small database has. The move to `foreign` uses a folder that does exist, so it is refused for
  // its account and not for a missing row.
  expect_refused({
      {"move across accounts",
       [&] { return error_of(mutations::move_email_message(conn(), msg, foreign, fake.hook())); },
       "invalid argument: cannot move a message across accounts"},
      {"move to no folder", [&] { return error_of(mutations::move_email_message(conn(), msg, 999, fake.hook())); },
       "sqlite: Query returned no rows"},
      {"move of no message",
       [&] { return error_of(mutations::move_email_message(conn(), 999, inbox, fake.hook())); },
       "sqlite: Query returned no rows"},
      {"draft of no account",
       [&] {
         draft::NewEmailDraft d;
         // Unlike the other missing ids, this one is not found by a lookup: the insert itself
         // breaks the foreign key, hence the different error.
         d.account_id = 999;
         return error_of(mutations::add_email_draft(conn(), d, fake.hook()));
       },
       "sqlite: FOREIGN KEY constraint failed"},
      {"queue of no draft", [&] { return error_of(mutations::queue_email_draft_send(conn(), 999, fake.hook())); },
       "sqlite: Query returned no rows"},
      {"content of no draft",
       [&] { return error_of(mutations::update_email_draft_content(conn(), 999, {}, fake.hook())); },
       "sqlite: Query returned no rows"},
      {"delete of no draft", [&] { return error_of(mutations::delete_email_draft(conn(), 999, fake.hook())); },
       "sqlite: Query returned no rows"},
      {"read of no message",
       [&] { return error_of(mutations::set_email_message_read(conn(), 999, true, fake.hook())); },
       "sqlite: Query returned no rows"},
      {"delete of no message", [&] { return error_of(mutations::delete_email_message(conn(), 999, fake.hook())); },
       "sqlite: Query returned no rows"},
      {"policy of no folder",
       [&] {
         return error_of(mutations::set_email_folder_offline_policy(conn(), 999, "offline", 5, fake.hook()));
       },
       "sqlite: Query returned no rows"},
  });
}

}  // namespace
}  // namespace calyra_app_shared::testing
