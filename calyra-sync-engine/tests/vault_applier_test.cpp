// Pulled vault and vault blob operations.
#include <gtest/gtest.h>

#include "calyra_sync_engine/appliers/vault.h"
#include "support/apply_fixture.h"

namespace calyra_sync_engine {
namespace {

using namespace testing;
using vault::apply_vault;
using vault::apply_vault_blob;

// Runs create, update and delete operations for vaults and their blobs through the two appliers,
// then compares the returned text and the rows left in the database. The fixture seeds vault V and
// blob B, and the tests apply further operations with chosen timestamps on top of them. Because
// "ok" is also returned for operations that change nothing, the tests read columns back to tell a
// write from a no-op. The timestamps matter: an operation's effect can depend on how its time
// compares with the one stored in the row. The last test uses two databases to show that a revived
// blob ends up the same on both.
constexpr std::string_view kKdf = R"({"t":2,"p":1,"m_kib":19456,"algo":"argon2id"})";

// The text in extra is spliced in directly after "position":3, so a non-empty value must bring its
// own leading comma to keep the JSON valid.
std::string vault_value(std::string_view extra = "") {
  return std::string(R"({"name":"Safe","kdf_params":)") + std::string(kKdf) +
         R"(,"salt_pw":"AAAAAAAAAAAAAAAAAAAAAA==","wrapped_key_pw":"AQID","salt_rc":"BAUG",)"
         R"("wrapped_key_rc":"BwgJ","auto_relock_secs":60,"apps":["todo","notes"],"position":3)" +
         std::string(extra) + "}";
}

// Both arguments are pasted in unescaped, so a quote or backslash in them would break the JSON.
// The base64 text is not checked here, which lets the refusal cases pass a malformed one such as
// AAA.
std::string blob_value(std::string_view vault, std::string_view b64) {
  return std::string(R"({"ciphertext":")") + std::string(b64) + R"(","vault_uuid":")" + std::string(vault) + "\"}";
}

class VaultApplier : public ::testing::Test {
 protected:
  void SetUp() override {
    // The vault has to come first: a blob create that names no existing vault returns "ok" but
    // inserts nothing, and the blob tests would then have no row B.
    db.create(apply_vault, "V", vault_value());
    db.create(apply_vault_blob, "B", blob_value("V", "AQI="));
  }
  // The column text goes into the SELECT as it stands, so callers may pass an expression such as
  // hex(ciphertext) to the blob twin of this helper as well as a plain column name.
  SqlValue vault(std::string_view column, std::string_view uuid = "V") {
    return db.cell("SELECT " + std::string(column) + " FROM vaults WHERE uuid = '" + std::string(uuid) + "'");
  }
  SqlValue blob(std::string_view column, std::string_view uuid = "B") {
    return db.cell("SELECT " + std::string(column) + " FROM vault_blobs WHERE uuid = '" + std::string(uuid) + "'");
  }
  // GoogleTest builds a new fixture object for each test, so rows written by one test do not reach
  // the next through this member.
  ApplyDb db;
};

TEST_F(VaultApplier, CreateStoresTheFixedFormsWithKdfKeysInOrder) {
  // kKdf lists its keys as t, p, m_kib, algo, yet the stored text has them as algo, m_kib, p, t.
  // The column therefore holds a rewritten form and not the incoming bytes. The salts and wrapped
  // keys stay base64 text.
  EXPECT_EQ(db.row("SELECT name, kdf_params, salt_pw, wrapped_key_pw, salt_rc, wrapped_key_rc, auto_relock_secs, "
                   "apps, position, updated_at FROM vaults WHERE uuid = 'V'"),
            (SqlRow{SqlValue("Safe"), SqlValue(R"({"algo":"argon2id","m_kib":19456,"p":1,"t":2})"),
                    SqlValue("AAAAAAAAAAAAAAAAAAAAAA=="), SqlValue("AQID"), SqlValue("BAUG"), SqlValue("BwgJ"),
                    SqlValue(60), SqlValue(R"(["todo","notes"])"), SqlValue(3), SqlValue(kT0)}));
  // Unlike the vault's key columns, the blob's ciphertext is decoded before storage: AQI= becomes
  // the bytes 01 02.
  EXPECT_EQ(blob("hex(ciphertext)"), SqlValue("0102"));
}

TEST_F(VaultApplier, CreateDefaultsAndNoRevival) {
  // A create with no value at all is accepted and fills the row with defaults, among them a relock
  // time of 300 seconds and an empty JSON object for the KDF parameters.
  EXPECT_EQ(db.apply(apply_vault, "E", "create", {}, {}, kT1), "ok");
  EXPECT_EQ(db.row("SELECT name, kdf_params, salt_pw, auto_relock_secs, apps, position FROM vaults WHERE uuid = 'E'"),
            (SqlRow{SqlValue(""), SqlValue("{}"), SqlValue(""), SqlValue(300), SqlValue("[]"), SqlValue(0)}));
  // The relock time is checked for being an integer but not for its sign, so -5 is stored
  // unchanged.
  EXPECT_EQ(db.apply(apply_vault, "N", "create", {}, R"({"auto_relock_secs":-5})", kT1), "ok");
  EXPECT_EQ(vault("auto_relock_secs", "N"), SqlValue(-5));
  ASSERT_EQ(db.apply(apply_vault, "E", "delete", {}, {}, kT2), "ok");
  // Although this create carries a full value and comes after the delete, the name stays empty: a
  // create does not bring a deleted vault back. Blobs behave differently, as the revival test
  // shows.
  EXPECT_EQ(db.apply(apply_vault, "E", "create", {}, vault_value(), kT3), "ok");
  EXPECT_EQ(vault("name", "E"), SqlValue(""));
}

// Values that are not the fixed form are refused whole, with the reader's
// text; nothing of them is written.
TEST_F(VaultApplier, BadValuesAreRefusedAndWriteNothing) {
  struct Case {
    const char* name;
    ApplierFn f;
    const char* op;
    std::optional<std::string_view> field;
    std::string value;
    std::string expected;
  };
  // Expected texts are compared whole, so columns count. In {"name":5} the 5 is the ninth
  // character, hence column 9. For the missing m_kib the column is 19, the length of the inner KDF
  // object, because that object is read on its own. The blob with bad base64 also names a vault
  // that does not exist; getting the base64 error shows that decoding comes before the vault
  // lookup, which would have ended in a silent "ok".
  const Case cases[] = {
      {"name not a string", apply_vault, "create", {}, R"({"name":5})",
       "invalid argument: vault name: invalid type: integer `5`, expected a string at line 1 column 9"},
      {"relock a fraction", apply_vault, "create", {}, R"({"auto_relock_secs":30.5})",
       "invalid argument: vault auto_relock_secs: invalid type: floating point `30.5`, expected i64 at line 1 "
       "column 24"},
      {"salt not base64", apply_vault, "create", {}, R"({"salt_pw":"AAA"})",
       "invalid argument: vault salt_pw base64: Invalid padding"},
      {"kdf out of bounds", apply_vault, "create", {}, R"({"kdf_params":{"algo":"argon2id","m_kib":1,"t":2,"p":1}})",
       "invalid argument: vault kdf_params: key derivation failed: memory cost is too small"},
      {"kdf of another algorithm", apply_vault, "create", {},
       R"({"kdf_params":{"algo":"scrypt","m_kib":19456,"t":2,"p":1}})",
       "invalid argument: vault kdf_params: key derivation failed: unsupported KDF algo scrypt"},
      {"kdf unreadable", apply_vault, "create", {}, R"({"kdf_params":{"algo":"argon2id"}})",
       "invalid argument: vault kdf_params: missing field `m_kib` at line 1 column 19"},
      {"apps not strings", apply_vault, "create", {}, R"({"apps":[1]})",
       "invalid argument: vault apps: invalid type: integer `1`, expected a string at line 1 column 10"},
      {"not JSON", apply_vault, "create", {}, "{", "invalid argument: EOF while parsing an object at line 1 column 1"},
      {"rewrap salt a number", apply_vault, "update", "rewrap", R"({"salt_pw":1,"wrapped_key_pw":"AQID"})",
       "invalid argument: vault salt_pw: invalid type: integer `1`, expected a string at line 1 column 12"},
      {"settings name null", apply_vault, "update", "settings", R"({"name":null})",
       "invalid argument: vault name: invalid type: null, expected a string at line 1 column 12"},
      {"blob bad base64", apply_vault_blob, "create", {}, blob_value("missing", "AAA"),
       "invalid argument: vault_blob base64: Invalid padding"},
      {"blob vault a number", apply_vault_blob, "create", {}, R"({"ciphertext":"AQI=","vault_uuid":7})",
       "invalid argument: vault_blob vault_uuid: invalid type: integer `7`, expected a string at line 1 column 35"},
      {"content bad base64", apply_vault_blob, "update", "content", R"("AQ=")",
       "invalid argument: vault_blob base64: Invalid padding"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Creates need a uuid with no row yet, while updates need the seeded V or B. A create advances
    // n twice, here and in the timestamp below, so the first two get X0 and X2 with times 2 and 4.
    // An update advances it once.
    const std::string uuid = std::string(c.op) == "create" ? "X" + std::to_string(n++) : (c.f == apply_vault ? "V" : "B");
    EXPECT_EQ(db.apply(c.f, uuid, c.op, c.field, c.value, fmt_ts(++n)), c.expected);
  }
  // One row in each table means no refused create left a partial row, and the unchanged times
  // below show that the refused updates did not touch V or B.
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM vaults"), 1);
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM vault_blobs"), 1);
  EXPECT_EQ(vault("updated_at"), SqlValue(kT0));
  EXPECT_EQ(blob("updated_at"), SqlValue(kT0));
}

TEST_F(VaultApplier, VaultUpdates) {
  // An incomplete rewrap writes nothing, not even the time.
  EXPECT_EQ(db.apply(apply_vault, "V", "update", "rewrap", R"({"salt_pw":"AQID"})", kT1), "ok");
  EXPECT_EQ(vault("updated_at"), SqlValue(kT0));
  // The same timestamp as the incomplete rewrap works here because that one left the stored time
  // at kT0.
  EXPECT_EQ(db.apply(apply_vault, "V", "update", "rewrap", R"({"salt_pw":"AQID","wrapped_key_pw":"BAUG"})", kT1),
            "ok");
  // The last BAUG is the untouched salt_rc from vault_value; it merely has the same text as the
  // new wrapped_key_pw. A password rewrap leaves the recovery columns alone.
  EXPECT_EQ(db.row("SELECT salt_pw, wrapped_key_pw, salt_rc FROM vaults WHERE uuid = 'V'"),
            (SqlRow{SqlValue("AQID"), SqlValue("BAUG"), SqlValue("BAUG")}));
  // Empty settings still move updated_at while keeping the name, in contrast to the incomplete
  // rewrap above.
  EXPECT_EQ(db.apply(apply_vault, "V", "update", "settings", "{}", kT2), "ok");
  EXPECT_EQ(db.row("SELECT name, updated_at FROM vaults WHERE uuid = 'V'"), (SqlRow{SqlValue("Safe"), SqlValue(kT2)}));
  // An empty list and a zero are real values here and overwrite the old ones; a setting is kept
  // when its key is absent.
  EXPECT_EQ(db.apply(apply_vault, "V", "update", "settings", R"({"apps":[],"auto_relock_secs":0,"name":"New"})",
                     kT3),
            "ok");
  EXPECT_EQ(db.row("SELECT name, auto_relock_secs, apps FROM vaults WHERE uuid = 'V'"),
            (SqlRow{SqlValue("New"), SqlValue(0), SqlValue("[]")}));
  // A position that is not a number is not refused but stored as 0, replacing the earlier 3.
  EXPECT_EQ(db.apply(apply_vault, "V", "update", "position", "abc", fmt_ts(3000)), "ok");
  EXPECT_EQ(vault("position"), SqlValue(0));
  EXPECT_EQ(db.apply(apply_vault, "V", "update", "color", R"("red")", fmt_ts(4000)),
            "unknown vault update field: color");
  // The same unknown field now gives "ok": the operation is older than the row, and that is
  // decided before the field name is looked at.
  EXPECT_EQ(db.apply(apply_vault, "V", "update", "color", R"("red")", kT0), "ok");
  EXPECT_EQ(db.apply(apply_vault, "V", "Update", {}, {}, kT3), "invalid argument: unknown vault operation: Update");
  // A tombstoned vault still takes a newer update.
  ASSERT_EQ(db.apply(apply_vault, "V", "delete", {}, {}, fmt_ts(5000)), "ok");
  EXPECT_EQ(db.apply(apply_vault, "V", "update", "settings", R"({"name":"Late"})", fmt_ts(6000)), "ok");
  EXPECT_EQ(vault("name"), SqlValue("Late"));
}

TEST_F(VaultApplier, VaultDeleteTombstonesItsBlobsFirst) {
  EXPECT_EQ(db.apply(apply_vault, "V", "delete", {}, {}, kT1), "ok");
  // The blob takes the vault's deletion time, and its ciphertext becomes zero bytes long, so the
  // row remains without its content.
  EXPECT_EQ(db.row("SELECT deleted_at, length(ciphertext) FROM vault_blobs WHERE uuid = 'B'"),
            (SqlRow{SqlValue(kT1), SqlValue(0)}));
  EXPECT_EQ(vault("deleted_at"), SqlValue(kT1));
  // A second delete keeps the first deletion time.
  EXPECT_EQ(db.apply(apply_vault, "V", "delete", {}, {}, kT2), "ok");
  EXPECT_EQ(vault("deleted_at"), SqlValue(kT1));
}

TEST_F(VaultApplier, BlobCreateNeedsALiveVaultAndACiphertext) {
  // Unknown vault, missing ciphertext and missing vault_uuid each give "ok" without a row, so the
  // count stays at the seeded blob.
  EXPECT_EQ(db.apply(apply_vault_blob, "B2", "create", {}, blob_value("nowhere", "AQI="), kT1), "ok");
  EXPECT_EQ(db.apply(apply_vault_blob, "B3", "create", {}, R"({"vault_uuid":"V"})", kT1), "ok");
  EXPECT_EQ(db.apply(apply_vault_blob, "B4", "create", {}, R"({"ciphertext":"AQI="})", kT1), "ok");
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM vault_blobs"), 1);
  // An empty ciphertext string differs from a missing one: it creates a row holding zero bytes.
  EXPECT_EQ(db.apply(apply_vault_blob, "B5", "create", {}, blob_value("V", ""), kT1), "ok");
  EXPECT_EQ(blob("length(ciphertext)", "B5"), SqlValue(0));
}

TEST_F(VaultApplier, BlobUpdatesReplaceTheCiphertextButNeverMoveTheBlob) {
  // W is the second vault, so a vault_id of 1 in the checks below means the blob still belongs to
  // V.
  db.create(apply_vault, "W", vault_value());
  EXPECT_EQ(db.apply(apply_vault_blob, "B", "update", "content", R"("BAU=")", kT1), "ok");
  EXPECT_EQ(blob("hex(ciphertext)"), SqlValue("0405"));
  // Content may arrive as a bare base64 string or as an object that also names the vault; the
  // object is applied when that vault is the blob's own.
  EXPECT_EQ(db.apply(apply_vault_blob, "B", "update", "content", blob_value("V", "Bgc="), kT2), "ok");
  EXPECT_EQ(db.row("SELECT hex(ciphertext), vault_id, updated_at FROM vault_blobs WHERE uuid = 'B'"),
            (SqlRow{SqlValue("0607"), SqlValue(1), SqlValue(kT2)}));
  // A ciphertext sealed for another vault could never open in this one.
  EXPECT_EQ(db.apply(apply_vault_blob, "B", "update", "content", blob_value("W", "CAk="), fmt_ts(2500)), "ok");
  EXPECT_EQ(db.row("SELECT hex(ciphertext), vault_id, updated_at FROM vault_blobs WHERE uuid = 'B'"),
            (SqlRow{SqlValue("0607"), SqlValue(1), SqlValue(kT2)}));
  // Another field name and a content value that is neither string nor object are passed over with
  // "ok", whereas a missing field is an error. The time check below covers all three.
  EXPECT_EQ(db.apply(apply_vault_blob, "B", "update", "meta", R"("AA==")", kT3), "ok");
  EXPECT_EQ(db.apply(apply_vault_blob, "B", "update", "content", "5", kT3), "ok");
  EXPECT_EQ(db.apply(apply_vault_blob, "B", "update", {}, {}, kT3), "invalid argument: update requires field");
  EXPECT_EQ(blob("updated_at"), SqlValue(kT2));
  // Tombstones take neither updates nor a second delete.
  ASSERT_EQ(db.apply(apply_vault_blob, "B", "delete", {}, {}, kT3), "ok");
  EXPECT_EQ(db.apply(apply_vault_blob, "B", "update", "content", R"("BAU=")", fmt_ts(5000)), "ok");
  EXPECT_EQ(db.apply(apply_vault_blob, "B", "delete", {}, {}, fmt_ts(6000)), "ok");
  EXPECT_EQ(db.row("SELECT length(ciphertext), deleted_at FROM vault_blobs WHERE uuid = 'B'"),
            (SqlRow{SqlValue(0), SqlValue(kT3)}));
}

// The sealer of a member deletes its blob and later seals it again under the
// same uuid (a create): every other device must follow, while a create older
// than the tombstone stays without effect.
TEST(VaultBlobRevival, ACreateNewerThanTheTombstoneRevivesTheBlobOnEveryDevice) {
  ApplyDb sealer, receiver;
  // Both databases start with the same tombstone at kT1, so any later difference comes from the
  // steps that follow.
  for (ApplyDb* db : {&sealer, &receiver}) {
    db->create(apply_vault, "V", vault_value());
    db->create(apply_vault_blob, "M", blob_value("V", "AQI="));
    ASSERT_EQ(db->apply(apply_vault_blob, "M", "delete", {}, {}, kT1), "ok");
  }
  // The sealer revives it locally the way sealing does (a fresh upsert).
  sealer.exec("UPDATE vault_blobs SET ciphertext = X'0304', deleted_at = NULL, updated_at = '" + std::string(kT2) +
              "' WHERE uuid = 'M'");
  EXPECT_EQ(receiver.apply(apply_vault_blob, "M", "create", {}, blob_value("V", "AAE="), kT0), "ok");
  EXPECT_EQ(receiver.cell("SELECT deleted_at FROM vault_blobs WHERE uuid = 'M'"), SqlValue(kT1));
  // AwQ= decodes to 03 04, the bytes the sealer wrote directly by SQL, so the receiver must reach
  // the same row by way of the applier.
  EXPECT_EQ(receiver.apply(apply_vault_blob, "M", "create", {}, blob_value("V", "AwQ="), kT2), "ok");
  const std::string_view state = "SELECT hex(ciphertext), deleted_at IS NULL, updated_at FROM vault_blobs WHERE uuid = 'M'";
  EXPECT_EQ(receiver.row(state), sealer.row(state));
  EXPECT_EQ(receiver.row(state), (SqlRow{SqlValue("0304"), SqlValue(1), SqlValue(kT2)}));
  // Once live, a create is again a no-op.
  EXPECT_EQ(receiver.apply(apply_vault_blob, "M", "create", {}, blob_value("V", "AAE="), kT3), "ok");
  EXPECT_EQ(receiver.row(state), sealer.row(state));
}

}  // namespace
}  // namespace calyra_sync_engine
