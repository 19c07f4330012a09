/*
 * Exercises the vault commands against a store supplied by the base fixture, from creation through
 * locking, password changes and settings to deletion. Tests call a command, then read the outcome
 * back through list_vaults, or through the stored row where the listing does not show the field. A
 * new vault starts unlocked, so tests that need a locked one call relock_vault first. Failures are
 * compared as exact error texts, which makes those texts part of what is tested.
 */
#include "app_lib/commands/vaults.h"

#include <gtest/gtest.h>

#include <string>

#include "app_lib/commands/reading.h"
#include "app_lib/commands/session.h"
#include "calyra_core/models/vault.h"
#include "support/store_fixture.h"

namespace app_lib::commands {
namespace {

using calyra_core::sql::Connection;
namespace vault = calyra_core::models::vault;
// Wrong passwords and wrong recovery codes share this one text, so the error does not tell which
// kind of secret failed.
const std::string kWrongSecret = "wrong-secret";
const std::string kNoRows = "sqlite: Query returned no rows";

class VaultsTest : public testing::StoreTest {
 protected:
  // A failed creation is recorded but does not stop the test: the caller gets an empty
  // VaultCreated, and later checks then fail on its empty uuid.
  VaultCreated create(const std::string& password = "old password") {
    auto created = create_vault(state(), "Private", password, {"todo", "notes"});
    EXPECT_TRUE(created) << created.error();
    return created.value_or(VaultCreated{});
  }

  // Reads the database row directly, for the key, salt and timestamp checks. The uuid must exist,
  // since value() throws on an error.
  vault::Vault row(const std::string& uuid) {
    vault::Vault v;
    sql([&](const Connection& conn) { v = vault::get_by_uuid(conn, uuid).value(); });
    return v;
  }

  bool locked(const std::string& uuid) {
    auto vaults = list_vaults(state()).value();
    for (const auto& v : vaults) {
      if (v.uuid == uuid) return v.locked;
    }
    // Without this failure an unknown uuid would pass for an unlocked vault, because the function
    // still has to return something.
    ADD_FAILURE() << "no vault " << uuid;
    return false;
  }
};

TEST_F(VaultsTest, CreateAnswersTheUuidAndTheRecoveryCode) {
  auto created = create();
  EXPECT_EQ(created.recovery_code.size(), 39u);
  auto text = to_json_text(created);
  EXPECT_EQ(text, "{\"uuid\":\"" + created.uuid + "\",\"recoveryCode\":\"" + created.recovery_code + "\"}");

  auto vaults = list_vaults(state()).value();
  ASSERT_EQ(vaults.size(), 1u);
  // The position is taken from the answer itself, so this fixes the key order and the 300-second
  // default but no particular position.
  EXPECT_EQ(to_json_text(vaults[0]), "{\"uuid\":\"" + created.uuid +
                                         "\",\"name\":\"Private\",\"autoRelockSecs\":300,\"apps\":[\"todo\","
                                         "\"notes\"],\"position\":" +
                                         std::to_string(vaults[0].position) + ",\"locked\":false}");
  ASSERT_TRUE(relock_vault(state(), created.uuid));
  EXPECT_TRUE(locked(created.uuid));
  // A locked vault still answers the member listing, with an empty list; an unknown uuid is an
  // error instead.
  EXPECT_TRUE(list_vault_members(state(), created.uuid).value().empty());
  EXPECT_EQ(list_vault_members(state(), "no-such-vault").error(), kNoRows);
}

TEST_F(VaultsTest, AWrongPasswordChangesNothing) {
  auto created = create();
  ASSERT_TRUE(relock_vault(state(), created.uuid));
  auto before = row(created.uuid);

  EXPECT_EQ(unlock_vault(state(), created.uuid, "guess").error(), kWrongSecret);
  EXPECT_EQ(unlock_vault_with_recovery(state(), created.uuid, "AAAA-AAAA").error(), kWrongSecret);
  EXPECT_EQ(change_vault_password(state(), created.uuid, "guess", "new").error(), kWrongSecret);
  EXPECT_EQ(change_vault_password_with_recovery(state(), created.uuid, "AAAA", "new").error(), kWrongSecret);
  EXPECT_TRUE(locked(created.uuid));
  auto after = row(created.uuid);
  // The same wrapped key, salt and timestamp show that neither refused password change wrote to
  // the row.
  EXPECT_EQ(after.wrapped_key_pw, before.wrapped_key_pw);
  EXPECT_EQ(after.salt_pw, before.salt_pw);
  EXPECT_EQ(after.updated_at, before.updated_at);

  // A vault of no row is the lookup's error, not a wrong secret.
  EXPECT_EQ(unlock_vault(state(), "no-such-vault", "guess").error(), kNoRows);
}

TEST_F(VaultsTest, APasswordChangeKeepsTheRecoveryCodeValid) {
  auto created = create("old password");
  ASSERT_TRUE(relock_vault(state(), created.uuid));

  ASSERT_TRUE(change_vault_password(state(), created.uuid, "old password", "new password"));
  EXPECT_TRUE(locked(created.uuid));  // the change does not unlock
  EXPECT_EQ(unlock_vault(state(), created.uuid, "old password").error(), kWrongSecret);
  ASSERT_TRUE(unlock_vault(state(), created.uuid, "new password"));
  EXPECT_FALSE(locked(created.uuid));
  ASSERT_TRUE(relock_vault(state(), created.uuid));

  // The code as typed by a person: lower case, spaces for dashes.
  std::string typed = created.recovery_code;
  // Turns "AB-C" into "ab c". The cast to unsigned char matters because std::tolower is undefined
  // for negative values other than EOF.
  for (char& c : typed) c = c == '-' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ASSERT_TRUE(change_vault_password_with_recovery(state(), created.uuid, typed, "third password"));
  EXPECT_EQ(unlock_vault(state(), created.uuid, "new password").error(), kWrongSecret);
  // The original code opens the vault after two password changes, the second of which was
  // authorised by the code itself.
  ASSERT_TRUE(unlock_vault_with_recovery(state(), created.uuid, created.recovery_code));
  EXPECT_FALSE(locked(created.uuid));
}

TEST_F(VaultsTest, AppsThatAreNotAnArrayOfTextsReadAsEmpty) {
  struct Case {
    const char* stored;
    std::vector<std::string> apps;
  };
  const Case cases[] = {
      {"[\"todo\",\"notes\"]", {"todo", "notes"}},
      {"  [\"todo\"]  \n", {"todo"}},
      {"[]", {}},
      {"{\"todo\":1}", {}},
      {"[\"todo\",1]", {}},
      {"[\"todo\"] x", {}},
      {"\"todo\"", {}},
      {"", {}},
      {"not json", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_vault_apps(c.stored), c.apps) << c.stored;

  auto created = create();
  sql([&](const Connection& conn) {
    // A failing ASSERT here leaves only the lambda, not the test.
    ASSERT_TRUE(conn.execute("UPDATE vaults SET apps = 'oops' WHERE uuid = ?1", {created.uuid}));
  });
  EXPECT_TRUE(list_vaults(state()).value().at(0).apps.empty());
}

TEST_F(VaultsTest, SettingsContainersAndDeletion) {
  auto created = create();
  // nullopt leaves a setting as it was, whereas the empty vector passed further down clears the
  // apps.
  ASSERT_TRUE(update_vault_settings(state(), created.uuid, "Renamed", std::nullopt, std::nullopt));
  auto v = list_vaults(state()).value().at(0);
  EXPECT_EQ(v.name, "Renamed");
  EXPECT_EQ(v.auto_relock_secs, 300);
  EXPECT_EQ(v.apps, (std::vector<std::string>{"todo", "notes"}));
  ASSERT_TRUE(update_vault_settings(state(), created.uuid, std::nullopt, 60, std::vector<std::string>{}));
  v = list_vaults(state()).value().at(0);
  EXPECT_EQ(v.auto_relock_secs, 60);
  EXPECT_TRUE(v.apps.empty());

  ASSERT_TRUE(add_reading_list(state(), "Secret reading"));
  const std::string list_uuid = list_reading_lists(state()).value().at(0).uuid;
  ASSERT_TRUE(secure_container(state(), created.uuid, "reading_list", list_uuid));
  EXPECT_FALSE(list_vault_members(state(), created.uuid).value().empty());
  ASSERT_TRUE(unsecure_container(state(), created.uuid, "reading_list", list_uuid));
  EXPECT_TRUE(list_vault_members(state(), created.uuid).value().empty());

  ASSERT_TRUE(relock_vault(state(), created.uuid));
  auto refused = secure_container(state(), created.uuid, "reading_list", list_uuid);
  ASSERT_FALSE(refused);
  // The message carries the vault's current name, so it also shows the rename took effect.
  EXPECT_EQ(refused.error(), "vault 'Renamed' is locked");

  // The vault is still locked here; deletion needs no unlock.
  ASSERT_TRUE(delete_vault(state(), created.uuid));
  EXPECT_TRUE(list_vaults(state()).value().empty());
}

TEST_F(VaultsTest, ABrokenSlotStopsOnlyThePasswordCommands) {
  auto created = create();
  break_slot();
  EXPECT_TRUE(list_vaults(state()));
  const std::string poisoned = "db lock poisoned";
  // The secrets passed are the right ones, so a refusal cannot be mistaken for a wrong secret.
  auto all_four_refuse = [&] {
    EXPECT_EQ(unlock_vault(state(), created.uuid, "old password").error(), poisoned);
    EXPECT_EQ(unlock_vault_with_recovery(state(), created.uuid, created.recovery_code).error(), poisoned);
    EXPECT_EQ(change_vault_password(state(), created.uuid, "old password", "x").error(), poisoned);
    EXPECT_EQ(change_vault_password_with_recovery(state(), created.uuid, created.recovery_code, "x").error(),
              poisoned);
  };
  all_four_refuse();

  // Also with no database open.
  {
    // The inner scope releases the guard before the commands run again.
    auto guard = state().db->lock();
    close_database(guard);
  }
  // The poisoned slot is reported ahead of the closed database, while list_vaults reports the
  // closed database.
  all_four_refuse();
  EXPECT_EQ(list_vaults(state()).error(), "no database open");
}

}  // namespace
}  // namespace app_lib::commands
