// The vault lifecycle across two databases: one device seals, the other
// receives the operations through the appliers and the rehydration after a
// pull. Both run in this one process, so they share the map of unlocked
// keys; each case says which device holds a vault open.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>

#include <fmt/format.h>

#include "calyra_app_shared/sync_engine/pull.h"
#include "calyra_app_shared/vaults/containers.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_app_shared/vaults/member_blob.h"
#include "calyra_app_shared/vaults/rehydrate.h"
#include "calyra_core/models/global_search.h"
#include "calyra_core/models/vault.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_sync/entity_type.h"
#include "calyra_sync_engine/dispatcher.h"
#include "calyra_vault_crypto/blob.h"
#include "calyra_vault_crypto/random_keys.h"
#include "support/parent_loop.h"
#include "support/temp_db.h"
#include "support/vault_push.h"

namespace calyra_app_shared::vaults {
namespace {

namespace vault = calyra_core::models::vault;
using calyra_core::sql::Connection;
using calyra_core::testing::TempDb;

// Cheap parameters: these tests are about the lifecycle, not the cost.
const KdfParams kFast{"argon2id", 8, 1, 1};
constexpr std::string_view kTs = "2024-05-01 10:00:00.000";

class Device {
 public:
  Connection& conn() { return db_.conn(); }
  std::string path() const { return db_.path(); }

  // A row made the way a pulled create makes it.
  void make(std::string_view type, std::string_view uuid, std::string_view value) {
    auto r = calyra_sync_engine::apply_incoming_op(conn(), type, uuid, "create", std::nullopt, value, kTs);
    ASSERT_TRUE(r) << r.error().display();
  }
  std::int64_t count(std::string_view sql) { return *conn().query_row<std::int64_t>(sql); }
  std::string text(std::string_view sql) {
    auto v = conn().query_optional<std::string>(sql);
    return v && *v ? **v : "(none)";
  }
  // Live rows of the members of the sample vault.
  std::int64_t plaintext() {
    return count(
        "SELECT (SELECT COUNT(*) FROM lists WHERE uuid IN ('L', 'L-child')) + (SELECT COUNT(*) FROM sections WHERE "
        "uuid = 'S') + (SELECT COUNT(*) FROM tasks WHERE uuid IN ('t1', 't2')) + (SELECT COUNT(*) FROM note_pages "
        "WHERE uuid = 'P') + (SELECT COUNT(*) FROM note_blocks WHERE uuid = 'B')");
  }

  void push_to(Device& peer) { calyra_app_shared::testing::push_ops(conn(), peer.conn()); }

  // The sender's unsent operations as one page of this device's pull, with
  // their history rows and the vault steps after the page; the sender's log
  // ids stand in for the server's sequence numbers.
  void pull_page_from(Device& sender) {
    auto entries = calyra_core::sync::pending_ops(sender.conn());
    ASSERT_TRUE(entries);
    std::vector<calyra_sync::SyncOperation> ops;
    std::vector<std::int64_t> ids;
    for (const auto& e : *entries) {
      calyra_sync::SyncOperation op;
      op.seq = e.id;
      op.device_id = "sender";
      op.entity_type = calyra_sync::entity_type_from_text(e.entity_type);
      op.entity_uuid = e.entity_uuid;
      op.operation = *calyra_sync::op_kind_from_text(e.operation);
      op.field = e.field;
      if (e.value) op.value = nlohmann::json::parse(*e.value);
      op.timestamp = e.timestamp;
      ops.push_back(std::move(op));
      ids.push_back(e.id);
    }
    const sync_engine::PageContext context{"receiver", false, sync_engine::default_dispatcher()};
    auto applied = sync_engine::apply_pulled_ops(conn(), ops, ids.empty() ? 0 : ids.back(), context);
    ASSERT_TRUE(applied) << applied.error().display();
    ASSERT_TRUE(calyra_core::sync::mark_ops_synced(sender.conn(), ids));
  }

  // The log's operations on `type` so far: "create,update:content,...".
  std::string logged(std::string_view type, std::string_view uuid) {
    return text("SELECT group_concat(operation || COALESCE(':' || field, ''), ',') FROM (SELECT * FROM sync_log WHERE "
                "entity_type = '" + std::string(type) + "' AND entity_uuid = '" + std::string(uuid) +
                "' ORDER BY id)");
  }

 private:
  TempDb db_;
};

// A list with a section, a task in it and a subtask, a child list, and a
// note page with a block, all sealed into a new vault on `d`.
CreatedVault sample_vault(Device& d, std::string_view password = "open sesame") {
  auto created = create_vault(d.conn(), " Private ", password, {"todo"}, kFast);
  EXPECT_TRUE(created) << created.error().display();
  d.make("list", "L", R"({"name":"Plans"})");
  d.make("list", "L-child", R"({"name":"Sub","parent_uuid":"L"})");
  d.make("section", "S", R"({"list_uuid":"L","name":"Now"})");
  d.make("task", "t1", R"({"list_uuid":"L","section_uuid":"S","title":"top"})");
  d.make("task", "t2", R"({"list_uuid":"L","parent_uuid":"t1","title":"sub"})");
  d.make("note_page", "P", R"({"title":"diary"})");
  d.make("note_block", "B", R"({"page_uuid":"P","plain_text":"dear diary"})");
  auto v = vault::get_by_uuid(d.conn(), created->uuid);
  for (auto [type, uuid] : {std::pair{"list", "L"}, {"list", "L-child"}, {"section", "S"}, {"task", "t1"},
                            {"task", "t2"}, {"note_page", "P"}, {"note_block", "B"}}) {
    auto r = seal_member(d.conn(), *v, created->key, type, uuid);
    EXPECT_TRUE(r) << r.error().display();
  }
  return std::move(*created);
}

std::string error_text(const VaultResult<SecretKey>& r) {
  if (r) return "ok";
  return r.error().is_wrong_secret() ? "wrong-secret" : r.error().display();
}

std::string scrambled(std::string code) {
  std::ranges::transform(code, code.begin(), [](char c) { return c == '-' ? ' ' : std::tolower(c); });
  return code;
}

TEST(VaultLifecycle, CreateSealRelockAndUnlockOnTheOtherDevice) {
  Device sealer, receiver;
  CreatedVault v = sample_vault(sealer);
  EXPECT_TRUE(is_unlocked(v.uuid));
  EXPECT_EQ(sealer.logged("vault", v.uuid), "create");
  EXPECT_EQ(sealer.logged("vault_blob", "t1"), "create");
  EXPECT_EQ(sealer.text("SELECT json_extract(value, '$.kdf_params.m_kib') || '/' || json_extract(value, "
                        "'$.name') || '/' || json_extract(value, '$.auto_relock_secs') FROM sync_log WHERE "
                        "entity_type = 'vault'"),
            "8/Private/300");
  // The vault is open here, so the pull builds the rows as it goes.
  relock_all(sealer.conn());
  EXPECT_FALSE(is_unlocked(v.uuid));
  EXPECT_EQ(sealer.plaintext(), 0);
  sealer.push_to(receiver);
  EXPECT_EQ(receiver.plaintext(), 0);
  EXPECT_EQ(receiver.count("SELECT COUNT(*) FROM vault_blobs WHERE deleted_at IS NULL"), 7);

  // A wrong secret changes nothing; the right one works at once.
  EXPECT_EQ(error_text(unlock_vault(receiver.conn(), v.uuid, "open sesame ")), "wrong-secret");
  EXPECT_EQ(error_text(unlock_vault_with_recovery(receiver.conn(), v.uuid, "0000-0000")), "wrong-secret");
  EXPECT_FALSE(is_unlocked(v.uuid));
  EXPECT_EQ(receiver.plaintext(), 0);
  EXPECT_EQ(error_text(unlock_vault_with_recovery(receiver.conn(), v.uuid, scrambled(v.recovery_code))), "ok");
  EXPECT_TRUE(is_unlocked(v.uuid));
  EXPECT_EQ(receiver.plaintext(), 7);
  EXPECT_EQ(receiver.text("SELECT p.uuid || ' ' || s.uuid || ' ' || l.uuid FROM tasks t JOIN tasks p ON p.id = "
                          "t.parent_id JOIN sections s ON s.id = p.section_id JOIN lists l ON l.id = t.list_id "
                          "WHERE t.uuid = 't2'"),
            "t1 S L");
  EXPECT_EQ(receiver.text("SELECT plain_text FROM note_blocks WHERE uuid = 'B'"), "dear diary");

  ASSERT_TRUE(relock_vault(receiver.conn(), v.uuid));
  EXPECT_FALSE(is_unlocked(v.uuid));
  EXPECT_EQ(receiver.plaintext(), 0);
  EXPECT_EQ(error_text(unlock_vault(receiver.conn(), v.uuid, "open sesame")), "ok");
  EXPECT_EQ(receiver.plaintext(), 7);
  relock_all(receiver.conn());
}

TEST(VaultLifecycle, PasswordChangesKeepTheRecoveryCode) {
  Device sealer, receiver;
  CreatedVault v = sample_vault(sealer, "");
  relock_all(sealer.conn());
  const std::string rc_slot = sealer.text("SELECT salt_rc || wrapped_key_rc FROM vaults");
  ASSERT_TRUE(change_vault_password(sealer.conn(), v.uuid, "", "first"));
  EXPECT_FALSE(is_unlocked(v.uuid));
  auto changed = change_vault_password_with_recovery(sealer.conn(), v.uuid, v.recovery_code, "second");
  ASSERT_TRUE(changed) << changed.error().display();
  EXPECT_EQ(sealer.text("SELECT salt_rc || wrapped_key_rc FROM vaults"), rc_slot);
  EXPECT_EQ(sealer.logged("vault", v.uuid), "create,update:rewrap,update:rewrap");
  auto wrong = change_vault_password(sealer.conn(), v.uuid, "first", "third");
  ASSERT_FALSE(wrong);
  EXPECT_TRUE(wrong.error().is_wrong_secret());

  sealer.push_to(receiver);
  EXPECT_EQ(error_text(unlock_vault(receiver.conn(), v.uuid, "first")), "wrong-secret");
  EXPECT_EQ(error_text(unlock_vault(receiver.conn(), v.uuid, "second")), "ok");
  EXPECT_EQ(receiver.plaintext(), 7);
  relock_all(receiver.conn());
  EXPECT_EQ(error_text(unlock_vault_with_recovery(receiver.conn(), v.uuid, v.recovery_code)), "ok");
  relock_all(receiver.conn());
}

TEST(VaultLifecycle, SettingsAndDeleteReachTheOtherDevice) {
  Device sealer, receiver;
  CreatedVault v = sample_vault(sealer);
  relock_all(sealer.conn());
  ASSERT_TRUE(update_vault_settings(sealer.conn(), v.uuid, std::nullopt, std::nullopt, std::nullopt));
  ASSERT_TRUE(update_vault_settings(sealer.conn(), v.uuid, "  Work  ", 60, std::vector<std::string>{"notes"}));
  EXPECT_EQ(sealer.text("SELECT group_concat(value, ' ') FROM sync_log WHERE field = 'settings'"),
            R"({} {"apps":["notes"],"auto_relock_secs":60,"name":"Work"})");
  sealer.push_to(receiver);
  EXPECT_EQ(receiver.text("SELECT name || ' ' || auto_relock_secs || ' ' || apps FROM vaults"), R"(Work 60 ["notes"])");

  // The receiver holds it open when the delete arrives.
  ASSERT_EQ(error_text(unlock_vault(receiver.conn(), v.uuid, "open sesame")), "ok");
  ASSERT_EQ(receiver.plaintext(), 7);
  ASSERT_TRUE(delete_vault(sealer.conn(), v.uuid));
  EXPECT_EQ(sealer.count("SELECT COUNT(*) FROM vault_blobs WHERE deleted_at IS NULL"), 0);
  sealer.push_to(receiver);
  EXPECT_FALSE(is_unlocked(v.uuid));
  EXPECT_EQ(receiver.plaintext(), 0);
  EXPECT_EQ(receiver.count("SELECT COUNT(*) FROM vault_blobs WHERE deleted_at IS NULL OR length(ciphertext) > 0"), 0);
  EXPECT_EQ(receiver.count("SELECT COUNT(*) FROM vaults WHERE deleted_at IS NULL"), 0);
  auto missing = delete_vault(sealer.conn(), "no-such-vault");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "sqlite: Query returned no rows");
  EXPECT_TRUE(relock_vault(sealer.conn(), "no-such-vault"));
}

// Other devices never move a blob on an update: a member sealed into a
// second vault must reach them as a delete and a create, or the first
// vault would hold ciphertext under the second vault's key.
TEST(VaultLifecycle, ResealingIntoAnotherVaultMovesTheBlobEverywhere) {
  Device sealer, receiver;
  auto one = create_vault(sealer.conn(), "One", "pw1", {}, kFast);
  auto two = create_vault(sealer.conn(), "Two", "pw2", {}, kFast);
  ASSERT_TRUE(one && two);
  sealer.make("note_page", "P", R"({"title":"moved"})");
  auto v1 = vault::get_by_uuid(sealer.conn(), one->uuid);
  auto v2 = vault::get_by_uuid(sealer.conn(), two->uuid);
  ASSERT_TRUE(seal_member(sealer.conn(), *v1, one->key, "note_page", "P"));
  ASSERT_TRUE(seal_member(sealer.conn(), *v1, one->key, "note_page", "P"));
  ASSERT_TRUE(seal_member(sealer.conn(), *v2, two->key, "note_page", "P"));
  EXPECT_EQ(sealer.logged("vault_blob", "P"), "create,update:content,delete,create");
  relock_all(sealer.conn());
  sealer.push_to(receiver);
  EXPECT_EQ(receiver.text("SELECT v.name FROM vault_blobs b JOIN vaults v ON v.id = b.vault_id WHERE b.uuid = 'P' "
                          "AND b.deleted_at IS NULL"),
            "Two");
  EXPECT_EQ(error_text(unlock_vault(receiver.conn(), one->uuid, "pw1")), "ok");
  EXPECT_EQ(receiver.count("SELECT COUNT(*) FROM note_pages WHERE uuid = 'P'"), 0);
  EXPECT_EQ(error_text(unlock_vault(receiver.conn(), two->uuid, "pw2")), "ok");
  EXPECT_EQ(receiver.text("SELECT title FROM note_pages WHERE uuid = 'P'"), "moved");
  relock_all(receiver.conn());
}

// A pulled update of one member refreshes its row in place: the rows under
// it keep their plaintext, so no later change mistakes them for gone.
TEST(VaultLifecycle, APulledBlobUpdateRefreshesOneMemberInPlace) {
  Device sealer, receiver;
  CreatedVault v = sample_vault(sealer);
  sealer.push_to(receiver);  // the vault is open in this process: rows are built
  ASSERT_EQ(receiver.plaintext(), 7);
  const std::int64_t list_id = receiver.count("SELECT id FROM lists WHERE uuid = 'L'");
  receiver.conn().execute("UPDATE vault_blobs SET updated_at = '2000-01-01 00:00:00'");

  ASSERT_TRUE(sealer.conn().execute("UPDATE lists SET name = 'Renamed', updated_at = '2030-01-01 00:00:00.000' "
                                    "WHERE uuid = 'L'"));
  auto row = vault::get_by_uuid(sealer.conn(), v.uuid);
  ASSERT_TRUE(seal_member(sealer.conn(), *row, v.key, "list", "L"));
  EXPECT_EQ(sealer.logged("vault_blob", "L"), "create,update:content");
  sealer.push_to(receiver);
  EXPECT_EQ(receiver.text("SELECT name || ' ' || updated_at FROM lists WHERE uuid = 'L'"),
            "Renamed 2030-01-01 00:00:00.000");
  EXPECT_EQ(receiver.count("SELECT id FROM lists WHERE uuid = 'L'"), list_id);
  EXPECT_EQ(receiver.plaintext(), 7);
  EXPECT_EQ(receiver.count("SELECT COUNT(*) FROM lists WHERE uuid LIKE '%:refresh'"), 0);

  // A locked vault's blob update changes no row; a blob delete purges it.
  remove_key(v.uuid);
  ASSERT_TRUE(sealer.conn().execute("UPDATE tasks SET title = 'later', updated_at = '2031-01-01 00:00:00.000' "
                                    "WHERE uuid = 't2'"));
  ASSERT_TRUE(seal_member(sealer.conn(), *row, v.key, "task", "t2"));
  ASSERT_TRUE(calyra_core::sync::record_local_op(sealer.conn(), "vault_blob", "B", "delete", {}, {}));
  sealer.push_to(receiver);
  EXPECT_EQ(receiver.text("SELECT title FROM tasks WHERE uuid = 't2'"), "sub");
  EXPECT_EQ(receiver.count("SELECT COUNT(*) FROM note_blocks WHERE uuid = 'B'"), 0);
  relock_all(receiver.conn());
  relock_all(sealer.conn());
}

TEST(VaultLifecycle, OpeningTheDatabaseRelocksEveryVault) {
  Device device;
  CreatedVault v = sample_vault(device);
  ASSERT_EQ(device.plaintext(), 7);
  auto reopened = open_user_database(device.path());
  ASSERT_TRUE(reopened) << reopened.error().display();
  EXPECT_FALSE(is_unlocked(v.uuid));
  EXPECT_EQ(*reopened->query_row<std::int64_t>(
                "SELECT (SELECT COUNT(*) FROM lists WHERE uuid IN (SELECT uuid FROM vault_blobs)) + (SELECT COUNT(*) "
                "FROM tasks WHERE uuid IN (SELECT uuid FROM vault_blobs)) + (SELECT COUNT(*) FROM note_pages WHERE "
                "uuid IN (SELECT uuid FROM vault_blobs))"),
            0);
}

// One container of every kind with what it can hold, each row named by a
// word found nowhere else, secured into one vault through the command.
struct EveryKind {
  static constexpr std::array<std::string_view, 14> kTables{
      "tasks",         "sections",      "lists",    "saved_pages",    "reading_lists",
      "events",        "calendars",     "project_links", "project_items", "projects",
      "note_page_tags", "note_attachments", "note_blocks", "note_pages"};

  explicit EveryKind(Device& d) : device(d) {
    auto made = create_vault(d.conn(), "All", "pw", {}, kFast);
    EXPECT_TRUE(made) << made.error().display();
    created = std::move(*made);
    d.make("list", "L", R"({"name":"zebralist"})");
    d.make("list", "L2", R"({"name":"zebrasub","parent_uuid":"L"})");
    d.make("section", "S", R"({"list_uuid":"L","name":"zebrasection"})");
    d.make("task", "T", R"({"list_uuid":"L","section_uuid":"S","title":"zebratask"})");
    d.make("task", "T2", R"({"list_uuid":"L","parent_uuid":"T","section_uuid":"S","title":"zebrasubtask"})");
    d.make("task", "T3", R"({"list_uuid":"L2","title":"zebradeep"})");
    d.make("note_page", "P", R"({"title":"zebrapage"})");
    d.make("note_page", "P2", R"({"parent_uuid":"P","title":"zebrachild"})");
    d.make("note_block", "B", R"({"page_uuid":"P2","plain_text":"zebrablock"})");
    d.make("note_attachment", "A", R"({"data_base64":"aGk=","filename":"zebra.txt","mime":"text/plain","page_uuid":"P"})");
    d.make("note_tag", "G", R"({"name":"open tag"})");
    d.make("note_page_tag", "PG", R"({"page_uuid":"P","tag_uuid":"G"})");
    d.make("reading_list", "R", R"({"name":"zebrareading"})");
    d.make("saved_page", "SP", R"({"reading_list_uuid":"R","title":"zebrasaved","url":"https://example.org/z"})");
    d.make("project", "J", R"({"name":"zebraproject"})");
    d.make("project_item", "I", R"({"name":"zebraitem","project_uuid":"J"})");
    d.make("project_item", "I2", R"({"name":"zebrachilditem","parent_uuid":"I","project_uuid":"J"})");
    d.make("project_item", "I3", R"({"name":"zebralater","project_uuid":"J"})");
    d.make("project_link", "K", R"({"pred_uuid":"I2","succ_uuid":"I3"})");
    d.make("calendar", "C", R"({"name":"zebracalendar"})");
    d.make("event", "E", R"({"calendar_uuid":"C","end_at":"2024-05-02 11:00","start_at":"2024-05-02 10:00","title":"zebraevent"})");
    // Earlier local activity on a member and under a container.
    EXPECT_TRUE(calyra_core::sync::record_local_op(d.conn(), "task", "T", "update", "title", R"("zebratask")"));
    EXPECT_TRUE(calyra_core::sync::record_local_op(d.conn(), "note_block", "B", "update", "plain_text", R"("zebrablock")"));
    for (auto [type, uuid] : {std::pair{"list", "L"}, {"note_page", "P"}, {"reading_list", "R"}, {"project", "J"},
                              {"calendar", "C"}}) {
      auto r = secure_container(d.conn(), created.uuid, type, uuid);
      EXPECT_TRUE(r) << type << ": " << r.error().display();
    }
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM vault_blobs WHERE deleted_at IS NULL"), 20);
  }

  // Rows of the member tables whose uuid is a blob's.
  std::int64_t plaintext() {
    std::string sql = "SELECT 0";
    for (std::string_view t : kTables) {
      sql += " + (SELECT COUNT(*) FROM " + std::string(t) + " WHERE uuid IN (SELECT uuid FROM vault_blobs))";
    }
    return device.count(sql);
  }
  std::size_t hits(std::string_view query) {
    auto found = calyra_core::models::global_search::search(device.conn(), query);
    EXPECT_TRUE(found) << found.error().display();
    return found ? found->size() : 0;
  }
  // History of the members, besides each container's own delete, which
  // says no more than that it left.
  std::int64_t history() {
    return device.count("SELECT COUNT(*) FROM history_log WHERE (entity_uuid IN (SELECT uuid FROM vault_blobs) OR "
                        "scope_uuid IN (SELECT uuid FROM vault_blobs)) AND NOT (operation = 'delete' AND value IS "
                        "NULL AND entity_uuid IN ('L', 'P', 'R', 'J', 'C'))");
  }
  // Every member's row with the rows it refers to, as one text.
  std::string references() {
    return device.text(
        "SELECT (SELECT group_concat(t.uuid || '>' || l.uuid || '/' || COALESCE(s.uuid, '-') || '/' || "
        "COALESCE(p.uuid, '-'), ' ') FROM tasks t JOIN lists l ON l.id = t.list_id LEFT JOIN sections s ON s.id = "
        "t.section_id LEFT JOIN tasks p ON p.id = t.parent_id) || ' ' || (SELECT group_concat(c.uuid || '>' || "
        "p.uuid, ' ') FROM lists c JOIN lists p ON p.id = c.parent_id) || ' ' || (SELECT group_concat(c.uuid || '>' "
        "|| p.uuid, ' ') FROM note_pages c JOIN note_pages p ON p.id = c.parent_id) || ' ' || (SELECT b.uuid || '>' "
        "|| p.uuid FROM note_blocks b JOIN note_pages p ON p.id = b.page_id) || ' ' || (SELECT a.uuid || '>' || "
        "p.uuid || '/' || a.filename || '/' || length(a.data) FROM note_attachments a JOIN note_pages p ON p.id = "
        "a.page_id) || ' ' || (SELECT g.uuid || '>' || p.uuid || '/' || t.uuid FROM note_page_tags g JOIN "
        "note_pages p ON p.id = g.page_id JOIN note_tags t ON t.id = g.tag_id) || ' ' || (SELECT s.uuid || '>' || "
        "r.uuid FROM saved_pages s JOIN reading_lists r ON r.id = s.reading_list_id) || ' ' || (SELECT "
        "group_concat(i.uuid || '>' || j.uuid || '/' || COALESCE(p.uuid, '-'), ' ') FROM project_items i JOIN "
        "projects j ON j.id = i.project_id LEFT JOIN project_items p ON p.id = i.parent_id) || ' ' || (SELECT k.uuid "
        "|| '>' || a.uuid || '/' || b.uuid FROM project_links k JOIN project_items a ON a.id = k.pred_id JOIN "
        "project_items b ON b.id = k.succ_id) || ' ' || (SELECT e.uuid || '>' || c.uuid FROM events e JOIN "
        "calendars c ON c.id = e.calendar_id)");
  }

  Device& device;
  CreatedVault created;
};

constexpr std::string_view kAllReferences =
    "T>L/S/- T2>L/S/T T3>L2/-/- L2>L P2>P B>P2 A>P/zebra.txt/2 PG>P/G SP>R I>J/- I2>J/I I3>J/- K>I2/I3 E>C";

TEST(VaultLifecycle, RelockAndUnlockCoverEveryKindOfMember) {
  Device d;
  EveryKind all(d);
  ASSERT_EQ(all.plaintext(), 20);
  const std::string live = all.references();
  EXPECT_EQ(live, kAllReferences);
  EXPECT_EQ(all.history(), 0);

  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(relock_vault(d.conn(), all.created.uuid));
    EXPECT_EQ(all.plaintext(), 0) << round;
    EXPECT_EQ(all.hits("zebra"), 0u) << round;
    EXPECT_EQ(all.history(), 0) << round;
  }
  // The tag is no member: it stays.
  EXPECT_EQ(d.count("SELECT COUNT(*) FROM note_tags WHERE uuid = 'G'"), 1);

  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(error_text(unlock_vault(d.conn(), all.created.uuid, "pw")), "ok");
    EXPECT_EQ(all.plaintext(), 20) << round;
    EXPECT_EQ(all.references(), live) << round;
    EXPECT_GT(all.hits("zebra"), 0u) << round;
  }
  relock_all(d.conn());
  EXPECT_EQ(all.plaintext(), 0);
}

// Only live rows are sealed, so a row deleted before its container was
// secured is no member; it must not keep the container's row, and with it
// its name or title, in the clear once the vault is locked.
TEST(VaultLifecycle, AContainerWithDeletedRowsUnderItLeavesNothingInTheClearOnceLocked) {
  struct Case {
    const char *type, *table, *value, *child_type, *child_value;
    const char *grandchild_type = nullptr, *grandchild_value = nullptr;  // made under the child before its delete
  };
  const Case cases[] = {
      {"list", "lists", R"({"name":"zebralist"})", "task", R"({"list_uuid":"X","title":"gone"})"},
      {"list", "lists", R"({"name":"zebralist"})", "section", R"({"list_uuid":"X","name":"gone"})"},
      {"note_page", "note_pages", R"({"title":"zebrapage"})", "note_block", R"({"page_uuid":"X"})"},
      {"note_page", "note_pages", R"({"title":"zebrapage"})", "note_page", R"({"parent_uuid":"X","title":"g"})"},
      {"note_page", "note_pages", R"({"title":"zebrapage"})", "note_page",
       R"({"parent_uuid":"X","title":"g","kind":"database"})", "note_db_table", R"({"page_uuid":"gone","name":"t"})"},
      {"project", "projects", R"({"name":"zebraproject"})", "project_item", R"({"project_uuid":"X","name":"g"})"},
      {"calendar", "calendars", R"({"name":"zebracalendar"})", "event",
       R"({"calendar_uuid":"X","start_at":"2024-05-02 10:00","end_at":"2024-05-02 11:00","title":"g"})"},
      {"reading_list", "reading_lists", R"({"name":"zebrareading"})", "saved_page",
       R"({"reading_list_uuid":"X","url":"https://example.org/","title":"g"})"},
  };
  for (const Case& c : cases) {
    Device d;
    auto created = create_vault(d.conn(), "V", "pw", {}, kFast);
    ASSERT_TRUE(created);
    d.make(c.type, "X", c.value);
    d.make(c.child_type, "gone", c.child_value);
    if (c.grandchild_type) d.make(c.grandchild_type, "under-gone", c.grandchild_value);
    ASSERT_TRUE(calyra_sync_engine::apply_incoming_op(d.conn(), c.child_type, "gone", "delete", std::nullopt,
                                                      std::nullopt, "2024-05-01 11:00:00.000"));
    ASSERT_TRUE(secure_container(d.conn(), created->uuid, c.type, "X"));
    ASSERT_TRUE(relock_vault(d.conn(), created->uuid));
    const std::string row = "SELECT COUNT(*) FROM " + std::string(c.table) + " WHERE uuid = 'X'";
    EXPECT_EQ(d.count(row), 0) << c.type << " with a deleted " << c.child_type;
    auto found = calyra_core::models::global_search::search(d.conn(), "zebra*");
    ASSERT_TRUE(found) << found.error().display();
    EXPECT_TRUE(found->empty()) << c.type << " with a deleted " << c.child_type;
    ASSERT_EQ(error_text(unlock_vault(d.conn(), created->uuid, "pw")), "ok");
    EXPECT_EQ(d.count(row), 1) << c.type << " with a deleted " << c.child_type;
    relock_all(d.conn());
  }
}

// The vault steps after a pulled page keep what they did before one of them
// fails: the members that entered the vault in that page leave no readable
// history here, even though a later blob of the page does not open.
TEST(VaultLifecycle, ABlobThatFailsInAPulledPageLeavesTheScrubsBeforeIt) {
  Device sealer, receiver;
  auto created = create_vault(sealer.conn(), "V", "pw", {}, kFast);
  ASSERT_TRUE(created);
  for (auto [type, uuid, value] : {std::array<const char*, 3>{"list", "L", R"({"name":"zebralist"})"},
                                   {"task", "T", R"({"list_uuid":"L","title":"zebratask"})"},
                                   {"note_page", "P", R"({"title":"zebrapage"})"}}) {
    ASSERT_TRUE(calyra_core::sync::record_local_op(sealer.conn(), type, uuid, "create", std::nullopt, value));
    sealer.make(type, uuid, value);
  }
  const std::string readable = "SELECT COUNT(*) FROM history_log WHERE instr(COALESCE(value, ''), 'zebra') > 0";
  receiver.pull_page_from(sealer);
  ASSERT_EQ(receiver.count(readable), 3);

  ASSERT_TRUE(secure_container(sealer.conn(), created->uuid, "list", "L"));
  ASSERT_TRUE(secure_container(sealer.conn(), created->uuid, "note_page", "P"));
  // The page's last blob reaches the receiver, where the vault is open too,
  // damaged.
  ASSERT_TRUE(sealer.conn().execute("UPDATE sync_log SET value = json_set(value, '$.ciphertext', 'AAAA') WHERE "
                                    "entity_type = 'vault_blob' AND entity_uuid = 'P'"));
  receiver.pull_page_from(sealer);
  EXPECT_EQ(receiver.count(readable), 0);
  relock_all(receiver.conn());
}

// An unlock that cannot place every member places none: a blob that does not
// open is the wrong secret, a member its applier refuses ends the replay,
// and either way the vault stays locked with no row in the clear.
TEST(VaultLifecycle, AnUnlockThatFailsHalfwayLeavesTheVaultLocked) {
  struct Case {
    std::string_view name;
    std::function<void(Device&, const CreatedVault&)> spoil;
    std::string error;
  };
  const std::vector<Case> cases{
      {"a flipped byte", [](Device& d, const CreatedVault&) {
         // The byte is random, so it is turned into a value it does not already have.
         ASSERT_TRUE(d.conn().execute("UPDATE vault_blobs SET ciphertext = CAST(substr(ciphertext, 1, 30) || "
                                      "(CASE WHEN substr(ciphertext, 31, 1) = X'00' THEN X'01' ELSE X'00' END) || "
                                      "substr(ciphertext, 32) AS BLOB) WHERE uuid = 'E'"));
       },
       "wrong-secret"},
      {"a member the applier refuses", [](Device& d, const CreatedVault& v) {
         auto sealed = seal_member_blob(v.key, v.uuid, "A", "note_attachment", "2024-01-01 00:00:00.000",
                                        calyra_core::parse::Json::parse(R"({"data_base64":"*","page_uuid":"P"})"));
         ASSERT_TRUE(sealed);
         ASSERT_TRUE(d.conn().execute("UPDATE vault_blobs SET ciphertext = ?1 WHERE uuid = 'A'",
                                      {calyra_core::sql::Blob(sealed->begin(), sealed->end())}));
       },
       "invalid argument: attachment base64: "},
  };
  for (const Case& c : cases) {
    Device d;
    EveryKind all(d);
    relock_all(d.conn());
    c.spoil(d, all.created);
    const std::string answer = error_text(unlock_vault(d.conn(), all.created.uuid, "pw"));
    EXPECT_EQ(answer.substr(0, c.error.size()), c.error) << c.name;
    EXPECT_FALSE(is_unlocked(all.created.uuid)) << c.name;
    EXPECT_EQ(all.plaintext(), 0) << c.name;
    EXPECT_EQ(all.hits("zebra"), 0u) << c.name;
  }
}

// A sub-list or a sub-page secured into a vault of its own under a parent in
// another vault: the parent, the child and a row in the child, with both
// vaults on one device.
struct NestedVaults {
  std::string_view type, table;
  std::string_view parent, child;  // create values
  std::string_view leaf_type, leaf_table, leaf;

  static const std::vector<NestedVaults>& cases() {
    static const std::vector<NestedVaults> all{
        {"list", "lists", R"({"name":"zebraouter"})", R"({"name":"zebrainner","parent_uuid":"outer"})", "task",
         "tasks", R"({"list_uuid":"inner","title":"zebraleaf"})"},
        {"note_page", "note_pages", R"({"title":"zebraouter"})", R"({"parent_uuid":"outer","title":"zebrainner"})",
         "note_block", "note_blocks", R"({"page_uuid":"inner","plain_text":"zebraleaf"})"},
    };
    return all;
  }
  std::int64_t rows(Device& d) const {
    return d.count("SELECT (SELECT COUNT(*) FROM " + std::string(table) + " WHERE uuid IN ('outer', 'inner')) + "
                   "(SELECT COUNT(*) FROM " + std::string(leaf_table) + " WHERE uuid = 'leaf')");
  }

  std::pair<CreatedVault, CreatedVault> make(Device& d) const {
    auto outer = create_vault(d.conn(), "Outer", "pw1", {}, kFast);
    auto inner = create_vault(d.conn(), "Inner", "pw2", {}, kFast);
    EXPECT_TRUE(outer && inner);
    d.make(type, "outer", parent);
    d.make(type, "inner", child);
    d.make(leaf_type, "leaf", leaf);
    EXPECT_TRUE(secure_container(d.conn(), outer->uuid, type, "outer"));
    EXPECT_TRUE(secure_container(d.conn(), inner->uuid, type, "inner"));
    return {std::move(*outer), std::move(*inner)};
  }
  std::string parent_of_inner(Device& d) const {
    return d.text("SELECT p.uuid FROM " + std::string(table) + " c JOIN " + std::string(table) +
                  " p ON p.id = c.parent_id WHERE c.uuid = 'inner'");
  }
};

// The parent's row is held back while the child's vault is open; once both
// vaults are locked, neither leaves a row in the clear, whichever went first.
TEST(VaultLifecycle, RelockingNestedVaultsInEitherOrderLeavesNoRowOfEither) {
  for (const NestedVaults& c : NestedVaults::cases()) {
    for (bool outer_first : {true, false}) {
      Device d;
      auto [outer, inner] = c.make(d);
      ASSERT_TRUE(relock_vault(d.conn(), (outer_first ? outer : inner).uuid));
      ASSERT_TRUE(relock_vault(d.conn(), (outer_first ? inner : outer).uuid));
      EXPECT_EQ(c.rows(d), 0) << c.type << " outer first " << outer_first;
      auto found = calyra_core::models::global_search::search(d.conn(), "zebra");
      ASSERT_TRUE(found);
      EXPECT_TRUE(found->empty()) << c.type << " outer first " << outer_first;
      relock_all(d.conn());
    }
  }
}

// Whichever vault is unlocked first, the child ends up under its parent: an
// edit of the child would otherwise seal it, and send it, at the top level.
// The child's vault deleted, here or on another device, while the parent's
// is locked: the parent's row, held back for the child, goes with it.
TEST(VaultLifecycle, DeletingTheChildsVaultUnderALockedParentLeavesNoRowOfEither) {
  const std::vector<std::pair<std::string_view, std::function<void(Device&, const CreatedVault&)>>> deletes{
      {"here", [](Device& d, const CreatedVault& v) { ASSERT_TRUE(delete_vault(d.conn(), v.uuid)); }},
      {"pulled",
       [](Device& d, const CreatedVault& v) {
         ASSERT_TRUE(calyra_sync_engine::apply_incoming_op(d.conn(), "vault", v.uuid, "delete", std::nullopt,
                                                           std::nullopt, "2099-01-01 00:00:00.000"));
         calyra_sync::SyncOperation op;
         op.entity_type = calyra_sync::EntityType::Vault;
         op.entity_uuid = v.uuid;
         op.operation = calyra_sync::OpKind::Delete;
         ASSERT_TRUE(rehydrate_after_pull(d.conn(), std::span(&op, 1)));
       }},
  };
  for (const NestedVaults& c : NestedVaults::cases()) {
    for (const auto& [where, remove] : deletes) {
      Device d;
      auto [outer, inner] = c.make(d);
      ASSERT_TRUE(relock_vault(d.conn(), outer.uuid));
      remove(d, inner);
      EXPECT_EQ(d.count("SELECT COUNT(*) FROM " + std::string(c.table) + " WHERE uuid IN ('outer', 'inner')"), 0)
          << c.type << " deleted " << where;
      relock_all(d.conn());
    }
  }
}

TEST(VaultLifecycle, UnlockingNestedVaultsInEitherOrderKeepsTheChildUnderItsParent) {
  for (const NestedVaults& c : NestedVaults::cases()) {
    for (bool outer_first : {true, false}) {
      Device d;
      auto [outer, inner] = c.make(d);
      relock_all(d.conn());
      const std::int64_t before = d.count("SELECT COUNT(*) FROM sync_log");
      const CreatedVault& first = outer_first ? outer : inner;
      const CreatedVault& second = outer_first ? inner : outer;
      ASSERT_EQ(error_text(unlock_vault(d.conn(), first.uuid, outer_first ? "pw1" : "pw2")), "ok");
      ASSERT_EQ(error_text(unlock_vault(d.conn(), second.uuid, outer_first ? "pw2" : "pw1")), "ok");
      EXPECT_EQ(c.parent_of_inner(d), "outer") << c.type << " outer first " << outer_first;
      EXPECT_EQ(c.rows(d), 3) << c.type << " outer first " << outer_first;
      EXPECT_EQ(d.count("SELECT COUNT(*) FROM sync_log"), before);
      relock_all(d.conn());
    }
  }
}

TEST(VaultLifecycle, UnreadableVaultRowsKeepTheirOwnErrors) {
  Device d;
  auto created = create_vault(d.conn(), "V", "pw", {}, kFast);
  ASSERT_TRUE(created);
  relock_all(d.conn());
  d.conn().execute("UPDATE vaults SET kdf_params = '{}'");
  EXPECT_EQ(error_text(unlock_vault(d.conn(), created->uuid, "pw")),
            "missing field `m_kib` at line 1 column 2");
  d.conn().execute("UPDATE vaults SET kdf_params = '{\"algo\":\"argon2id\",\"m_kib\":8,\"t\":1,\"p\":1}', salt_pw = ''");
  EXPECT_EQ(error_text(unlock_vault(d.conn(), created->uuid, "pw")), "key derivation failed: salt is too short");
  EXPECT_EQ(error_text(unlock_vault(d.conn(), "none", "pw")), "sqlite: Query returned no rows");
  EXPECT_FALSE(is_unlocked(created->uuid));
}

// Secures the container in a new vault on `sealer`, hands its operations to
// `receiver`, relocks on both (`in_clear` then counts 0) and unlocks on both
// (it counts `all` again), relocking after.
void lock_and_unlock_on_both(Device& sealer, Device& receiver, const char* container_type, const char* container,
                             const std::string& in_clear, std::int64_t all) {
  auto created = create_vault(sealer.conn(), "V", "pw", {}, kFast);
  ASSERT_TRUE(created);
  auto secured = secure_container(sealer.conn(), created->uuid, container_type, container);
  ASSERT_TRUE(secured) << secured.error().display();
  EXPECT_EQ(sealer.count("SELECT COUNT(*) FROM vault_blobs WHERE deleted_at IS NULL"), all);
  sealer.push_to(receiver);
  ASSERT_TRUE(relock_vault(sealer.conn(), created->uuid));
  EXPECT_EQ(sealer.count(in_clear), 0) << "locked here";
  ASSERT_TRUE(relock_vault(receiver.conn(), created->uuid));
  EXPECT_EQ(receiver.count(in_clear), 0) << "locked on the other device";

  for (Device* d : {&sealer, &receiver}) {
    ASSERT_EQ(error_text(unlock_vault(d->conn(), created->uuid, "pw")), "ok");
    EXPECT_EQ(d->count(in_clear), all) << (d == &sealer ? "unlocked here" : "unlocked on the other device");
    relock_all(d->conn());
  }
}

// Two devices that move two rows under each other at the same time leave
// their parent links in a loop on both once each has the other's move. A
// container secured with such a loop in it: once locked, none of its rows is
// left in the clear, here or on the other device, and an unlock brings every
// one of them back with its content.
TEST(VaultLifecycle, AContainerWithAParentLoopInItIsLockedWholeAndUnlockedWhole) {
  struct Case {
    const char *container_type, *container;
    std::vector<std::array<const char*, 3>> rows;  // type, uuid, create value
    calyra_app_shared::testing::ParentMove move;
    const char *first, *second;  // the rows moved under each other
    const char* tables;               // (uuid, content) over the member tables
  };
  const std::vector<Case> cases{
      {"list",
       "A",
       {{"list", "A", R"({"name":"zebraa"})"},
        {"list", "B", R"({"name":"zebrab"})"},
        {"task", "T", R"({"list_uuid":"B","title":"zebratask"})"}},
       {"list", "parent_uuid", R"("%s")"},
       "A",
       "B",
       "SELECT uuid, name AS content FROM lists UNION ALL SELECT uuid, title FROM tasks"},
      {"note_page",
       "A",
       {{"note_page", "A", R"({"title":"zebraa"})"},
        {"note_page", "B", R"({"title":"zebrab"})"},
        {"note_block", "K", R"({"page_uuid":"B","plain_text":"zebrablock"})"}},
       {"note_page", "parent_uuid", R"("%s")"},
       "A",
       "B",
       "SELECT uuid, title AS content FROM note_pages UNION ALL SELECT uuid, plain_text FROM note_blocks"},
      {"project",
       "J",
       {{"project", "J", R"({"name":"zebraproject"})"},
        {"project_item", "A", R"({"name":"zebraa","project_uuid":"J"})"},
        {"project_item", "B", R"({"name":"zebrab","project_uuid":"J"})"},
        {"project_item", "C", R"({"name":"zebrac","parent_uuid":"A","project_uuid":"J"})"},
        {"project_item", "D", R"({"name":"zebratop","project_uuid":"J"})"}},
       {"project_item", "move", R"({"parent_uuid":"%s","position":1000})"},
       "A",
       "B",
       "SELECT uuid, name AS content FROM projects UNION ALL SELECT uuid, name FROM project_items"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.container_type);
    Device sealer, receiver;
    for (Device* d : {&sealer, &receiver}) {
      for (const auto& [type, uuid, value] : c.rows) d->make(type, uuid, value);
      calyra_app_shared::testing::make_parent_loop(d->conn(), c.move, c.first, c.second);
    }
    std::string in_clear = "SELECT COUNT(*) FROM (" + std::string(c.tables) + ") WHERE content LIKE 'zebra%'";
    const std::int64_t all = static_cast<std::int64_t>(c.rows.size());
    ASSERT_EQ(sealer.count(in_clear), all);

    lock_and_unlock_on_both(sealer, receiver, c.container_type, c.container, in_clear, all);
  }
}

// A vaulted tree deeper than any fixed limit: 102 nested note pages, a
// task with 102 levels of subtasks in a vaulted list, 102 nested project
// items. Locked, no row of it is left in the clear, here or on the other
// device; an unlock brings every one back.
TEST(VaultLifecycle, ATreeOfAnyDepthIsLockedWholeAndUnlockedWhole) {
  struct Case {
    const char *container_type, *container;
    const char* container_row;  // type|create value of the container itself
    const char *type, *value;   // each nested row's, with %p for its parent's uuid
    const char* tables;         // (uuid, content) over the member tables
  };
  const Case cases[] = {
      {"note_page", "n000", R"({"title":"zebra"})", "note_page", R"({"title":"zebra","parent_uuid":"%p"})",
       "SELECT uuid, title AS content FROM note_pages"},
      {"list", "L", R"({"name":"zebra"})", "task", R"({"title":"zebra","list_uuid":"L","parent_uuid":"%p"})",
       "SELECT uuid, name AS content FROM lists UNION ALL SELECT uuid, title FROM tasks"},
      {"project", "J", R"({"name":"zebra"})", "project_item",
       R"({"name":"zebra","project_uuid":"J","parent_uuid":"%p"})",
       "SELECT uuid, name AS content FROM projects UNION ALL SELECT uuid, name FROM project_items"},
  };
  constexpr int kDepth = 102;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.container_type);
    Device sealer, receiver;
    for (Device* d : {&sealer, &receiver}) {
      d->make(c.container_type, c.container, c.container_row);
      // The first nested row hangs from the container where it is a page;
      // tasks and items start at the top of their list or project.
      std::string parent = c.container_type == std::string_view("note_page") ? c.container : "";
      for (int i = 1; i <= kDepth; ++i) {
        std::string value(c.value);
        if (parent.empty()) {
          const std::string_view link = R"(,"parent_uuid":"%p")";
          value.erase(value.find(link), link.size());
        } else {
          value.replace(value.find("%p"), 2, parent);
        }
        const std::string uuid = fmt::format("n{:03}", i);
        d->make(c.type, uuid, value);
        parent = uuid;
      }
    }
    const std::string in_clear = "SELECT COUNT(*) FROM (" + std::string(c.tables) + ") WHERE content = 'zebra'";
    const std::int64_t all = sealer.count(in_clear);
    ASSERT_EQ(all, kDepth + 1);
    ASSERT_EQ(sealer.count("SELECT COUNT(*) FROM (" + std::string(c.tables) + ") WHERE uuid = 'n102'"), 1);

    lock_and_unlock_on_both(sealer, receiver, c.container_type, c.container, in_clear, all);
  }
}

TEST(VaultBlob, OpeningTakesDefaultsForWhatThePlaintextLacks) {
  const SecretKey key = calyra_vault_crypto::generate_vault_key();
  auto sealed = seal_member_blob(key, "v", "m", "task", "2024-01-01 00:00:00.000",
                                 calyra_core::parse::Json::parse(R"({"title":"x","archived_at":null})"));
  ASSERT_TRUE(sealed);
  auto opened = open_member_blob(key, "v", "m", *sealed);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->data, R"({"archived_at":null,"title":"x"})");
  EXPECT_EQ(opened->entity_type + " " + opened->updated_at + " " + opened->uuid, "task 2024-01-01 00:00:00.000 m");
  auto other = open_member_blob(key, "v", "other", *sealed);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().display(), "wrong vault password or recovery code");
  auto bare = calyra_vault_crypto::encrypt_blob(key, "v", "m", calyra_vault_crypto::bytes_of("[1]"));
  opened = open_member_blob(key, "v", "m", *bare);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->entity_type + "|" + opened->updated_at + "|" + opened->data, "|1970-01-01 00:00:00|null");
  auto trailing = calyra_vault_crypto::encrypt_blob(key, "v", "m", calyra_vault_crypto::bytes_of("{} x"));
  EXPECT_FALSE(open_member_blob(key, "v", "m", *trailing));
}

}  // namespace
}  // namespace calyra_app_shared::vaults
