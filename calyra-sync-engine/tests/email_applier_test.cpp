// Pulled mail operations: accounts, folders, messages, attachments, drafts.
#include <gtest/gtest.h>

#include "calyra_sync_engine/appliers/email.h"
#include "support/apply_fixture.h"

namespace calyra_sync_engine {
namespace {

using namespace testing;
using namespace email;

// Exercises the mail appliers end to end: SetUp builds a small mail tree through the appliers' own
// creates, then each test sends further operations and reads the stored columns back with row().
// gtest constructs the fixture anew for every test, so changes made in one test don't reach the
// next. Many expected values rest on what SetUp writes or leaves out, so a change there has to be
// carried into the tests below.
class EmailApplier : public ::testing::Test {
 protected:
  // Account "AC" with folders "IN" and "AR", message "M" in IN with
  // attachment "AT", draft "DR"; a second account "AC2". All at kT0.
  void SetUp() override {
    // AC leaves out status and position, and AC2 leaves out its address, so the defaults test can
    // read each from a row that never set it. Accounts come first because the rows below name them
    // by uuid.
    db.create(apply_email_account, "AC", R"({"provider":"gmail","email_address":"a@x","display_name":"A"})");
    db.create(apply_email_account, "AC2", R"({"provider":"outlook","status":"auth_error","position":3})");
    // An explicit offline_limit of 0 here, against none on AR, lets the tests tell a stored zero
    // from NULL.
    db.create(apply_email_folder, "IN", R"({"account_uuid":"AC","name":"Inbox","kind":"inbox","offline_limit":0})");
    // AR must stay the second folder created: FieldUpdates moves M into it and expects folder_id
    // 2.
    db.create(apply_email_folder, "AR", R"({"account_uuid":"AC","name":"Archive"})");
    // The account and folder must exist by now, since a message create that can't find either
    // stores nothing, as cases N4 and N5 show. The size of 12 and is_read true are starting values
    // that later updates visibly reset.
    db.create(apply_email_message, "M",
              R"({"account_uuid":"AC","folder_uuid":"IN","provider_message_id":"p1",)"
              R"("subject":"Hi","is_read":true,"body_size_bytes":12})");
    db.create(apply_email_attachment, "AT", R"({"message_uuid":"M","filename":"a.pdf","size_bytes":99})");
    // The send_error is set so that a send_state update without one can be seen clearing it.
    db.create(apply_email_draft, "DR", R"({"account_uuid":"AC","subject":"Re","send_error":"x"})");
  }
  // The arguments are pasted into the SQL text, so pass plain literals without quotes. Values come
  // back in the order of the column list, which is why [0] is the first column named.
  SqlRow row(const char* table, const char* uuid, const char* columns) {
    return db.row("SELECT " + std::string(columns) + " FROM " + table + " WHERE uuid = '" + uuid + "'");
  }
  ApplyDb db;
};

TEST_F(EmailApplier, CreatesStoreDefaults) {
  EXPECT_EQ(row("email_accounts", "AC", "status, position"), (SqlRow{SqlValue("connected"), SqlValue(0)}));
  EXPECT_EQ(row("email_accounts", "AC2", "email_address, status, position"),
            (SqlRow{SqlValue(""), SqlValue("auth_error"), SqlValue(3)}));
  EXPECT_EQ(row("email_folders", "AR", "provider_folder_id, kind, offline_policy, offline_limit, position"),
            (SqlRow{SqlValue(""), SqlValue("user"), SqlValue("online"), SqlValue(), SqlValue(0)}));
  // A zero limit is kept as zero and not folded into the NULL that an absent limit gives.
  EXPECT_EQ(row("email_folders", "IN", "offline_limit")[0], SqlValue(0));
  // The payload has no created_at, so the row takes the operation's time, kT0. JSON true is stored
  // as the integer 1.
  EXPECT_EQ(row("email_messages", "M", "to_addrs, cc_addrs, body_status, body_size_bytes, is_read, created_at"),
            (SqlRow{SqlValue("[]"), SqlValue("[]"), SqlValue("pending"), SqlValue(12), SqlValue(1), SqlValue(kT0)}));
  EXPECT_EQ(row("email_attachments", "AT", "provider_attachment_id, mime, size_bytes"),
            (SqlRow{SqlValue(""), SqlValue(""), SqlValue(99)}));
  EXPECT_EQ(row("email_drafts", "DR", "to_addrs, reply_kind, status, send_error, in_reply_to_thread_id"),
            (SqlRow{SqlValue("[]"), SqlValue("new"), SqlValue("draft"), SqlValue("x"), SqlValue()}));
}

// The key is the account together with the provider id. A0 is refused although its folder differs
// and its uuid sorts before M, while N1 goes in because its account is AC2. A missing provider id
// counts as the empty string and is deduplicated like any other.
TEST_F(EmailApplier, MessagesAreDeduplicatedOnTheProviderIdAmongLiveRows) {
  struct Case {
    const char* uuid;
    const char* value;
    bool inserted;
  } cases[] = {
      {"A0", R"({"account_uuid":"AC","folder_uuid":"AR","provider_message_id":"p1"})", false},  // smaller uuid
      {"N1", R"({"account_uuid":"AC2","folder_uuid":"IN","provider_message_id":"p1","created_at":"c"})", true},
      {"N2", R"({"account_uuid":"AC","folder_uuid":"IN"})", true},   // the empty provider id
      {"N3", R"({"account_uuid":"AC","folder_uuid":"IN"})", false},  // ... is held now
      {"N4", R"({"account_uuid":"AC","folder_uuid":"nope","provider_message_id":"p9"})", false},
      {"N5", R"({"folder_uuid":"IN","provider_message_id":"p9"})", false},
  };
  // The cases share one database and run in order: N3 is refused because N2 has just taken the
  // empty id in AC.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uuid);
    // A skipped create answers "ok" just as a stored one does, so the row count is what tells them
    // apart.
    EXPECT_EQ(db.apply(apply_email_message, c.uuid, "create", {}, c.value, kT1), "ok");
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM email_messages WHERE uuid = '" + std::string(c.uuid) + "'"),
              c.inserted ? 1 : 0);
  }
  // A created_at in the payload wins over the operation's time, which was kT1.
  EXPECT_EQ(row("email_messages", "N1", "created_at")[0], SqlValue("c"));
  // Once the copy is tombstoned, the provider id is taken in again.
  ASSERT_EQ(db.apply(apply_email_message, "M", "delete", {}, {}, kT1), "ok");
  EXPECT_EQ(db.apply(apply_email_message, "A0", "create", {},
                     R"({"account_uuid":"AC","folder_uuid":"AR","provider_message_id":"p1"})", kT2),
            "ok");
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM email_messages WHERE uuid = 'A0'"), 1);
}

// One update and the state expected after it. The values in after must follow the order of
// columns.
struct Update {
  ApplierFn applier;
  const char* table;
  const char* uuid;
  const char* field;
  // nullopt means the operation carries no value at all, which differs from the JSON text "null".
  std::optional<const char*> value;
  const char* columns;
  SqlRow after;
  // True when the update must move updated_at to the operation's time, false when it must leave
  // the row's time alone.
  bool stamps;
};

// Values that don't fit fall into two groups. Some are replaced by a default and stamped: "{x"
// gives position 0, "yes" gives is_read 0. Others leave the row untouched: a null status, the
// number 5 as a name, an unknown folder uuid.
TEST_F(EmailApplier, FieldUpdates) {
  // Order matters, as later cases start from what earlier ones left. Grouped fields are rewritten
  // whole: offline_policy is "offline" after one case, and the next, sending just a limit of 0,
  // puts it back to "online". In the same way {"send_error":"timeout"} returns the queued draft to
  // "draft".
  const Update cases[] = {
      {apply_email_account, "email_accounts", "AC", "display_name", "null", "display_name", {SqlValue("")}, true},
      {apply_email_account, "email_accounts", "AC", "status", "null", "status", {SqlValue("connected")}, false},
      {apply_email_account,
       "email_accounts",
       "AC",
       "status",
       R"("disconnected")",
       "status",
       {SqlValue("disconnected")},
       true},
      {apply_email_account, "email_accounts", "AC", "position", "{x", "position", {SqlValue(0)}, true},
      {apply_email_folder,
       "email_folders",
       "IN",
       "counts",
       R"({"unread_count":3})",
       "unread_count, total_count",
       {SqlValue(3), SqlValue(0)},
       true},
      {apply_email_folder,
       "email_folders",
       "IN",
       "offline_policy",
       R"({"offline_policy":"offline"})",
       "offline_policy, offline_limit",
       {SqlValue("offline"), SqlValue()},
       true},
      {apply_email_folder,
       "email_folders",
       "IN",
       "offline_policy",
       R"({"offline_limit":0})",
       "offline_policy, offline_limit",
       {SqlValue("online"), SqlValue(0)},
       true},
      {apply_email_folder,
       "email_folders",
       "IN",
       "offline_policy",
       std::nullopt,
       "offline_policy, offline_limit",
       {SqlValue("online"), SqlValue()},
       true},
      {apply_email_folder, "email_folders", "IN", "name", "5", "name", {SqlValue("Inbox")}, false},
      {apply_email_message, "email_messages", "M", "snippet", "null", "snippet", {SqlValue("")}, true},
      {apply_email_message, "email_messages", "M", "is_read", R"("yes")", "is_read", {SqlValue(0)}, true},
      {apply_email_message, "email_messages", "M", "is_starred", "true", "is_starred", {SqlValue(1)}, true},
      {apply_email_message,
       "email_messages",
       "M",
       "body_state",
       R"({"body_status":"available"})",
       "body_status, body_size_bytes",
       {SqlValue("available"), SqlValue()},
       true},
      {apply_email_message, "email_messages", "M", "folder_uuid", R"("AR")", "folder_id", {SqlValue(2)}, true},
      {apply_email_message, "email_messages", "M", "folder_uuid", R"("nope")", "folder_id", {SqlValue(2)}, false},
      {apply_email_draft,
       "email_drafts",
       "DR",
       "send_state",
       R"({"status":"queued"})",
       "status, send_error",
       {SqlValue("queued"), SqlValue()},
       true},
      {apply_email_draft,
       "email_drafts",
       "DR",
       "send_state",
       R"({"send_error":"timeout"})",
       "status, send_error",
       {SqlValue("draft"), SqlValue("timeout")},
       true},
      {apply_email_draft,
       "email_drafts",
       "DR",
       "content",
       R"({"subject":"Hi","to_addrs":7})",
       "to_addrs, cc_addrs, bcc_addrs, subject, body_text, body_html",
       {SqlValue("[]"), SqlValue("[]"), SqlValue("[]"), SqlValue("Hi"), SqlValue(""), SqlValue("")},
       true},
  };
  int ms = 0;
  for (const Update& c : cases) {
    SCOPED_TRACE(std::string(c.uuid) + "." + c.field + " = " + c.value.value_or("(absent)"));
    // Each case gets a later time than the one before, so none is dropped as stale and a stamped
    // time can't equal the earlier one.
    const std::string ts = fmt_ts(++ms);
    // Read before the update, since a case that doesn't stamp is checked against this value.
    const SqlValue before = row(c.table, c.uuid, "updated_at")[0];
    EXPECT_EQ(db.apply(c.applier, c.uuid, "update", c.field,
                       c.value ? std::optional<std::string_view>(*c.value) : std::nullopt, ts),
              "ok");
    EXPECT_EQ(row(c.table, c.uuid, c.columns), c.after);
    EXPECT_EQ(row(c.table, c.uuid, "updated_at")[0], c.stamps ? SqlValue(ts) : before);
  }
}

TEST_F(EmailApplier, UpdateGateAndUnknownFields) {
  // A create may set provider, but an update of it is refused as an unknown field.
  EXPECT_EQ(db.apply(apply_email_account, "AC", "update", "provider", R"("x")", kT1),
            "unknown email_account update field: provider");
  EXPECT_EQ(db.apply(apply_email_draft, "DR", "update", "reply_kind", R"("x")", kT1),
            "unknown email_draft update field: reply_kind");
  EXPECT_EQ(db.apply(apply_email_folder, "IN", "update", {}, {}, kT1), "invalid argument: update requires field");
  // The same operation that failed at kT1 is "ok" at kT0: the row already carries kT0, and an
  // operation that isn't newer is dropped before its missing field is looked at.
  EXPECT_EQ(db.apply(apply_email_folder, "IN", "update", {}, {}, kT0), "ok");
  EXPECT_EQ(db.apply(apply_email_message, "nope", "update", "snippet", R"("x")", kT1), "ok");
  // Attachment updates are accepted and ignored, even without a field, where a folder update would
  // report an error. The filename read below confirms nothing was written.
  EXPECT_EQ(db.apply(apply_email_attachment, "AT", "update", "filename", R"("b.pdf")", kT1), "ok");
  EXPECT_EQ(db.apply(apply_email_attachment, "AT", "update", {}, {}, kT1), "ok");
  EXPECT_EQ(row("email_attachments", "AT", "filename")[0], SqlValue("a.pdf"));
  // Operation names are matched by exact case.
  EXPECT_EQ(db.apply(apply_email_message, "M", "Delete", {}, {}, kT1),
            "invalid argument: unknown email_message operation: Delete");
}

// Stored, then tombstoned at the parent's delete time, as where the create
// came before the delete.
TEST_F(EmailApplier, CreatesUnderDeadParentsEndDeletedWithThem) {
  ASSERT_EQ(db.apply(apply_email_account, "AC2", "delete", {}, {}, kT1), "ok");
  ASSERT_EQ(db.apply(apply_email_message, "M", "delete", {}, {}, kT1), "ok");
  // The creates carry kT2, later than the parents' delete at kT1, so a deleted_at of kT1 can have
  // come from the parent alone.
  EXPECT_EQ(db.apply(apply_email_folder, "F2", "create", {}, R"({"account_uuid":"AC2"})", kT2), "ok");
  EXPECT_EQ(db.apply(apply_email_draft, "D2", "create", {}, R"({"account_uuid":"AC2"})", kT2), "ok");
  EXPECT_EQ(db.apply(apply_email_attachment, "A2", "create", {}, R"({"message_uuid":"M"})", kT2), "ok");
  for (const char* table : {"email_folders", "email_drafts", "email_attachments"}) {
    SCOPED_TRACE(table);
    // Each of the three uuids was created in a different table, so the shared list matches one row
    // per table.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM " + std::string(table) + " WHERE uuid IN ('F2', 'D2', 'A2') AND "
                       "deleted_at = '" + std::string(kT1) + "'"),
              1);
  }
}

TEST_F(EmailApplier, DeletesCascadeDownTheMailTree) {
  // A folder delete leaves the account's drafts live.
  EXPECT_EQ(db.apply(apply_email_folder, "IN", "delete", {}, {}, kT1), "ok");
  // The delete reaches M through its folder and sets the time but leaves the content, here the
  // subject, in place.
  EXPECT_EQ(row("email_messages", "M", "deleted_at, subject"), (SqlRow{SqlValue(kT1), SqlValue("Hi")}));
  EXPECT_EQ(row("email_attachments", "AT", "deleted_at")[0], SqlValue(kT1));
  EXPECT_EQ(row("email_drafts", "DR", "deleted_at")[0], SqlValue());
  // An account tombstoned earlier still takes its live children along, and
  // keeps its own earlier time.
  db.exec("UPDATE email_accounts SET deleted_at = '" + std::string(kT0) + "' WHERE uuid = 'AC'");
  EXPECT_EQ(db.apply(apply_email_account, "AC", "delete", {}, {}, kT2), "ok");
  EXPECT_EQ(row("email_accounts", "AC", "deleted_at")[0], SqlValue(kT0));
  // AR was still live, so it takes this delete's time, while IN keeps kT1 from its own earlier
  // delete.
  EXPECT_EQ(row("email_folders", "AR", "deleted_at")[0], SqlValue(kT2));
  EXPECT_EQ(row("email_folders", "IN", "deleted_at")[0], SqlValue(kT1));
  EXPECT_EQ(row("email_drafts", "DR", "deleted_at, subject"), (SqlRow{SqlValue(kT2), SqlValue("Re")}));
  EXPECT_EQ(row("email_accounts", "AC2", "deleted_at")[0], SqlValue());
}

TEST_F(EmailApplier, MessageDeleteTakesItsAttachmentsFirst) {
  EXPECT_EQ(db.apply(apply_email_message, "M", "delete", {}, {}, kT1), "ok");
  // The cascade stamps updated_at along with deleted_at, so an attachment update or delete older
  // than kT1 now meets a newer row.
  EXPECT_EQ(row("email_attachments", "AT", "deleted_at, updated_at"), (SqlRow{SqlValue(kT1), SqlValue(kT1)}));
  // Repeating a delete is harmless: it answers "ok" and the first deletion time stays.
  EXPECT_EQ(db.apply(apply_email_message, "M", "delete", {}, {}, kT2), "ok");
  EXPECT_EQ(row("email_messages", "M", "deleted_at")[0], SqlValue(kT1));
  // A newer update still writes into the tombstone.
  EXPECT_EQ(db.apply(apply_email_message, "M", "update", "snippet", R"("late")", kT3), "ok");
  EXPECT_EQ(row("email_messages", "M", "snippet, deleted_at"), (SqlRow{SqlValue("late"), SqlValue(kT1)}));
  // AT went with its message at kT1, so this delete meets a row that is already a tombstone and
  // still answers "ok".
  EXPECT_EQ(db.apply(apply_email_attachment, "AT", "delete", {}, {}, kT3), "ok");
  EXPECT_EQ(db.apply(apply_email_draft, "DR", "delete", {}, {}, kT3), "ok");
  EXPECT_EQ(row("email_drafts", "DR", "deleted_at, subject"), (SqlRow{SqlValue(kT3), SqlValue("Re")}));
}

}  // namespace
}  // namespace calyra_sync_engine
