/*
 * Checks how email drafts are added, updated, given a status, listed and deleted. SetUp inserts
 * one account before each test, because a draft row must refer to an existing account. The tests
 * write through the email_draft functions and read back with get, and they use raw SQL where a
 * stamp or deletion mark needs an exact value.
 */
#include <gtest/gtest.h>

#include "calyra_core/models/email_draft.h"
#include "support/db_test.h"
#include "support/mail_rows.h"
#include "support/result_helpers.h"

using calyra_core::testing::kOpTime;

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::error_of;
using calyra_core::testing::must;

namespace {

// A draft with nothing filled in but its account.
email_draft::NewEmailDraft draft_for(std::int64_t account_id) {
  email_draft::NewEmailDraft d;
  d.account_id = account_id;
  return d;
}

class EmailDraftTest : public calyra_core::testing::DbTest {
 protected:
  void SetUp() override { account_ = calyra_core::testing::insert_email_account(conn(), "me@example.org"); }
  email_draft::EmailDraft get(std::int64_t id) { return must(email_draft::get(conn(), id)); }
  // The reply covers three kinds of input at once: filled address lists, an empty cc list that is
  // stored as [], and an empty thread id that has to stay empty text.
  std::int64_t add_reply() {
    return must(email_draft::add(conn(), {.account_id = account_,
                                          .to_addrs = R"(["Ann <ann@example.org>"])",
                                          .cc_addrs = "",
                                          .bcc_addrs = R"(["Bob <bob@example.org>"])",
                                          .subject = "Re: plan",
                                          .body_text = "text",
                                          .body_html = "<p>text</p>",
                                          .reply_kind = "reply",
                                          .in_reply_to_provider_message_id = "m-1",
                                          .in_reply_to_thread_id = ""}));
  }
  // Overwrites the stamp directly, so that a test can set up exact ties and differences of less
  // than a second.
  void set_updated_at(std::int64_t id, std::string_view at) {
    must(conn().execute("UPDATE email_drafts SET updated_at = ?1 WHERE id = ?2", {at, id}));
  }
  std::int64_t account_ = 0;
};

TEST_F(EmailDraftTest, AddFillsEmptyListsAndReplyKind) {
  // Only the account is set here, so the lists come back as [] and the reply kind as new, while
  // the absent reply ids read as null and not as empty text.
  auto id = must(email_draft::add(conn(), draft_for(account_)));
  auto d = get(id);
  EXPECT_EQ(d.account_id, account_);
  EXPECT_EQ(d.to_addrs, "[]");
  EXPECT_EQ(d.cc_addrs, "[]");
  EXPECT_EQ(d.bcc_addrs, "[]");
  EXPECT_EQ(d.reply_kind, "new");
  EXPECT_EQ(d.status, "draft");
  EXPECT_EQ(d.send_error, std::nullopt);
  EXPECT_EQ(d.deleted_at, std::nullopt);
  EXPECT_EQ(d.in_reply_to_provider_message_id, std::nullopt);
  EXPECT_EQ(d.in_reply_to_thread_id, std::nullopt);

  auto r = get(add_reply());
  EXPECT_EQ(r.to_addrs, R"(["Ann <ann@example.org>"])");
  EXPECT_EQ(r.cc_addrs, "[]");
  EXPECT_EQ(r.reply_kind, "reply");
  EXPECT_EQ(r.in_reply_to_provider_message_id, "m-1");
  EXPECT_EQ(r.in_reply_to_thread_id, "");  // empty text is not absent
  EXPECT_EQ(r.body_html, "<p>text</p>");
}

TEST_F(EmailDraftTest, AddNeedsAnAccountRow) {
  // The foreign key refuses account 999, and the count shows that no partial row stays behind.
  EXPECT_EQ(error_of(email_draft::add(conn(), draft_for(999))), "sqlite: FOREIGN KEY constraint failed");
  EXPECT_EQ(conn().query_row<std::int64_t>("SELECT COUNT(*) FROM email_drafts").value(), 0);
  // Deletion only marks the account. Its row still exists, so the foreign key is satisfied and the
  // add succeeds.
  must(conn().execute("UPDATE email_accounts SET deleted_at = datetime('now') WHERE id = ?1", {account_}));
  must(email_draft::add(conn(), draft_for(account_)));
  EXPECT_EQ(error_of(email_draft::get(conn(), 999)), "sqlite: Query returned no rows");
}

TEST_F(EmailDraftTest, UpdateReplacesContentOnly) {
  auto id = add_reply();
  // A status and an error are set first, so the checks below can tell that update leaves both
  // alone.
  must(email_draft::set_status(conn(), id, "failed", std::string("quota"), kOpTime));
  must(email_draft::update(conn(), id, {.to_addrs = R"(["Cy <cy@example.org>"])",
                                        .cc_addrs = "",
                                        .bcc_addrs = "",
                                        .subject = "new subject",
                                        .body_text = "",
                                        .body_html = ""}, kOpTime));
  auto d = get(id);
  EXPECT_EQ(d.to_addrs, R"(["Cy <cy@example.org>"])");
  EXPECT_EQ(d.bcc_addrs, "[]");  // had a recipient before
  EXPECT_EQ(d.subject, "new subject");
  EXPECT_EQ(d.body_text, "");
  EXPECT_EQ(d.reply_kind, "reply");
  EXPECT_EQ(d.in_reply_to_provider_message_id, "m-1");
  EXPECT_EQ(d.status, "failed");
  EXPECT_EQ(d.send_error, "quota");
  // An id that matches no row counts as success, unlike in get.
  must(email_draft::update(conn(), 999, {}, kOpTime));
}

TEST_F(EmailDraftTest, QueueingClearsTheSendError) {
  auto id = add_reply();
  must(email_draft::set_status(conn(), id, "failed", std::string("rejected"), kOpTime));
  // The status call writes the error text it is given, so passing none replaces the stored
  // rejected with null.
  must(email_draft::set_status(conn(), id, "queued", std::nullopt, kOpTime));
  EXPECT_EQ(get(id).status, "queued");
  EXPECT_EQ(get(id).send_error, std::nullopt);
  must(email_draft::set_status(conn(), id, "anything", std::nullopt, kOpTime));  // no order of states is enforced
  EXPECT_EQ(get(id).status, "anything");
}

TEST_F(EmailDraftTest, ListIsLastChangedFirstComparedAsText) {
  auto a = add_reply();
  auto b = add_reply();
  auto c = add_reply();
  auto gone = add_reply();
  auto other = calyra_core::testing::insert_email_account(conn(), "other@example.org");
  // This draft belongs to another account and must stay out of the list below.
  must(email_draft::add(conn(), draft_for(other)));
  // a and c tie, and b is a quarter of a second later. As text, b's stamp is the same 19
  // characters plus .250, and a longer string sorts after its own prefix, so b comes first. The
  // tie then goes to the higher id, which puts c before a.
  set_updated_at(a, "2024-05-01 10:00:00");
  set_updated_at(b, "2024-05-01 10:00:00.250");  // a recorded operation's millisecond stamp
  set_updated_at(c, "2024-05-01 10:00:00");
  must(email_draft::delete_(conn(), gone, kOpTime));

  EXPECT_EQ(calyra_core::testing::ids_of(must(email_draft::list_for_account(conn(), account_))),
            (std::vector<std::int64_t>{b, c, a}));
}

TEST_F(EmailDraftTest, DeleteKeepsTheFirstMark) {
  auto id = add_reply();
  must(email_draft::delete_(conn(), id, kOpTime));
  // An old, recognisable mark replaces the real one, so a second delete that stamped the row again
  // would show up in the check below.
  must(conn().execute("UPDATE email_drafts SET deleted_at = '2000-01-01 00:00:00' WHERE id = ?1", {id}));
  must(email_draft::delete_(conn(), id, kOpTime));
  must(email_draft::delete_(conn(), 999, kOpTime));
  EXPECT_EQ(get(id).deleted_at, "2000-01-01 00:00:00");
  // Deletion keeps the draft's content, and get still returns it. Only the list leaves it out.
  EXPECT_EQ(get(id).subject, "Re: plan");
  EXPECT_TRUE(must(email_draft::list_for_account(conn(), account_)).empty());
}

}  // namespace
