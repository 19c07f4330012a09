/*
 * Runs the vault and vault blob functions against a test database and checks both what they return
 * and what the rows hold afterwards. Rows go in through the fixture's add helper or the functions
 * under test, and raw SQL then puts some of them into states such as a shared position or an old
 * deletion mark. The common thread is the tombstone: a deleted row stays in its table with
 * deleted_at set, lists leave it out, and a read by uuid still returns it.
 */
#include <gtest/gtest.h>

#include "calyra_core/models/vault.h"
#include "support/db_test.h"
#include "support/result_helpers.h"

namespace calyra_core::models {
namespace {

using testing::error_of;
using testing::must;
using testing::kOpTime;

class VaultTableTest : public testing::DbTest {
 protected:
  // The four short strings land in salt_pw, wrapped_key_pw, salt_rc and wrapped_key_rc, in that
  // order; the last check of the settings test depends on it.
  std::int64_t add(std::string_view uuid, std::string_view name = "V") {
    return must(vault::insert(conn(), uuid, name, "{}", "s", "w", "s2", "w2", 300, "[]"));
  }
  std::int64_t count(std::string_view sql) { return must(conn().query_row<std::int64_t>(sql)); }
  const sql::Blob kBytes{1, 2, 3};
};

TEST_F(VaultTableTest, InsertPlacesAfterLiveVaultsAndTrimsTheName) {
  add("dead");
  // If this deleted row counted, the next vault would land past 5000. It is ignored, so v1 gets
  // 1000 and v2 gets 1000 + 1000 = 2000.
  must(conn().execute("UPDATE vaults SET position = 5000, deleted_at = 'x' WHERE uuid = 'dead'"));
  const auto id = add("v1", "  Secret  ");
  const auto v = must(vault::get(conn(), id));
  EXPECT_EQ(v.position, 1000);
  EXPECT_EQ(v.name, "Secret");
  EXPECT_EQ(v.auto_relock_secs, 300);
  EXPECT_EQ(must(vault::get(conn(), add("v2"))).position, 2000);
  // rfind from position 0 compares the start of the message, so the rest of SQLite's text is left
  // open. The uuid v1 is already taken.
  EXPECT_EQ(error_of(vault::insert(conn(), "v1", "", "{}", "", "", "", "", 0, "[]")).rfind("sqlite: UNIQUE", 0), 0u);
}

TEST_F(VaultTableTest, ListIsLiveByPositionThenUuidAndKeyedReadsSeeTombstones) {
  add("b");
  add("a");
  add("c");
  // Equal positions leave the order to the uuid: inserted as b, a, c, the live rows come back as
  // a, b.
  must(conn().execute("UPDATE vaults SET position = 7"));
  must(conn().execute("UPDATE vaults SET deleted_at = 'x' WHERE uuid = 'c'"));
  std::vector<std::string> uuids;
  for (const auto& v : must(vault::list(conn()))) uuids.push_back(v.uuid);
  EXPECT_EQ(uuids, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(must(vault::get_by_uuid(conn(), "c")).deleted_at, "x");
  EXPECT_EQ(error_of(vault::get_by_uuid(conn(), "none")), "sqlite: Query returned no rows");
}

TEST_F(VaultTableTest, SettingsKeepWhatIsNotGivenAndAlwaysRenewTheTime) {
  const auto id = add("v", "Name");
  must(conn().execute("UPDATE vaults SET updated_at = ?1", {kLongAgo}));
  must(vault::update_settings(conn(), id, std::nullopt, std::nullopt, std::nullopt, kOpTime));
  auto v = must(vault::get(conn(), id));
  EXPECT_EQ(v.name, "Name");
  EXPECT_NE(v.updated_at, kLongAgo);
  // Three spaces are a given name that trims to an empty one, unlike nullopt, which keeps the
  // stored name.
  must(vault::update_settings(conn(), id, "   ", 60, R"(["todo"])", kOpTime));
  v = must(vault::get(conn(), id));
  EXPECT_EQ(v.name, "");
  EXPECT_EQ(v.auto_relock_secs, 60);
  EXPECT_EQ(v.apps, R"(["todo"])");
  must(vault::update_password_wrap(conn(), id, "ns", "nw", kOpTime));
  v = must(vault::get(conn(), id));
  EXPECT_EQ(v.salt_pw + v.wrapped_key_pw + v.salt_rc + v.wrapped_key_rc, "nsnws2w2");
}

TEST_F(VaultTableTest, SoftDeleteTombstonesLiveBlobsThenTheVault) {
  const auto id = add("v");
  must(vault::upsert_blob(conn(), "m1", id, kBytes, kOpTime));
  must(vault::upsert_blob(conn(), "m2", id, kBytes, kOpTime));
  must(vault::upsert_blob(conn(), "m3", id, kBytes, kOpTime));
  // m3 is a tombstone before its vault is deleted. The delete must pass over it, or the time of
  // its own deletion would be lost.
  must(conn().execute("UPDATE vault_blobs SET deleted_at = 'old', ciphertext = X'' WHERE uuid = 'm3'"));
  must(vault::soft_delete(conn(), id, kOpTime));
  EXPECT_EQ(count("SELECT COUNT(*) FROM vault_blobs WHERE deleted_at IS NOT NULL AND length(ciphertext) = 0"), 3);
  EXPECT_EQ(must(vault::get_blob_by_uuid(conn(), "m3")).deleted_at, "old");
  EXPECT_TRUE(must(vault::get(conn(), id)).deleted_at.has_value());
  EXPECT_TRUE(must(vault::list(conn())).empty());
  must(vault::soft_delete(conn(), id, kOpTime));
  EXPECT_EQ(must(vault::get_blob_by_uuid(conn(), "m3")).deleted_at, "old");
}

TEST_F(VaultTableTest, BlobsUpsertTombstoneAndRevive) {
  const auto one = add("v1");
  const auto two = add("v2");
  must(vault::upsert_blob(conn(), "m", one, kBytes, kOpTime));
  EXPECT_EQ(must(vault::vault_id_of_blob(conn(), "m")), one);
  must(vault::tombstone_blob(conn(), "m", kOpTime));
  EXPECT_EQ(must(vault::vault_id_of_blob(conn(), "m")), std::nullopt);
  EXPECT_TRUE(must(vault::get_blob_by_uuid(conn(), "m")).ciphertext.empty());
  // The upsert on a tombstone moves m from the first vault to the second, fills the emptied
  // ciphertext and clears deleted_at.
  must(vault::upsert_blob(conn(), "m", two, sql::Blob{9}, kOpTime));
  const auto b = must(vault::get_blob_by_uuid(conn(), "m"));
  EXPECT_EQ(b.vault_id, two);
  EXPECT_EQ(b.ciphertext, sql::Blob{9});
  EXPECT_FALSE(b.deleted_at.has_value());
  EXPECT_EQ(must(vault::blob_uuids(conn(), two)), std::vector<std::string>{"m"});
  EXPECT_EQ(must(vault::list_blobs(conn(), one)).size(), 0u);
  // Tombstoning an unknown uuid succeeds and adds no row, as the two reads after it show.
  must(vault::tombstone_blob(conn(), "nothing", kOpTime));
  EXPECT_EQ(error_of(vault::get_blob_by_uuid(conn(), "nothing")), "sqlite: Query returned no rows");
  EXPECT_EQ(must(vault::vault_id_of_blob(conn(), "nothing")), std::nullopt);
}

TEST_F(VaultTableTest, ABlobWhoseCiphertextIsTextFailsTheList) {
  const auto id = add("v");
  // SQLite keeps this value as text, so the type is checked when the row is read. One bad row
  // fails the whole list instead of being skipped.
  must(conn().execute("INSERT INTO vault_blobs (uuid, vault_id, ciphertext) VALUES ('m', ?1, 'text')", {id}));
  EXPECT_EQ(error_of(vault::list_blobs(conn(), id)), "sqlite: Invalid column type Text at index: 3, name: ciphertext");
}

}  // namespace
}  // namespace calyra_core::models
