// Every vault command, and the relock that opens a user's database, with
// the database failing (full, failing I/O, out of memory) at each of its
// statements in turn. SQLite may roll back the whole transaction with such
// a statement, so an error taken for "nothing there" goes on writing
// outside any transaction; each command must instead end with its error and
// leave what its failure is documented to leave. Then the program killed
// between two of a command's commits, and started again.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "calyra_app_shared/mutations/task.h"
#include "calyra_app_shared/vaults/containers.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_core/db.h"
#include "calyra_sync_engine/dispatcher.h"
#include "support/commit_limit.h"
#include "support/mutation_db.h"
#include "support/statement_fault.h"

namespace calyra_app_shared::vaults {
namespace {

using calyra_app_shared::testing::CommitLimit;
using calyra_app_shared::testing::copy_database;
using calyra_app_shared::testing::database_snapshot;
using calyra_app_shared::testing::StatementFault;
using calyra_core::sql::Connection;

// Cheap parameters: these tests are about the writes, not the cost.
const KdfParams kFast{"argon2id", 8, 1, 1};
constexpr std::string_view kTs = "2024-05-01 10:00:00.000";
constexpr std::string_view kPassword = "open sesame";

// What the clock and the random source fill differs from run to run.
const std::set<std::string_view> kDrawn = {"created_at",     "updated_at", "deleted_at",     "timestamp",
                                           "recorded_at",    "ciphertext", "value",          "salt_pw",
                                           "wrapped_key_pw", "salt_rc",    "wrapped_key_rc", "uuid",
                                           "entity_uuid",    "scope_uuid", "op_timestamp"};

// What a failed command leaves besides its error.
enum class Leaves {
  Nothing,       // the database and the key map as they were
  EarlierSteps,  // what it wrote before the failing step; running `retry` then
                 // ends as a clean run
  LockedVault,   // at most a new vault row (with its create), whose key is not
                 // remembered
};

struct Fixture {
  std::string vault_uuid;
  SecretKey key;
  std::string inner_uuid;  // a vault of its own for the sub-list, open throughout
  SecretKey inner_key;
};

using Command = std::function<VaultResult<void>(const Connection&, const Fixture&)>;

struct Case {
  const char* name;
  bool unlocked_before;
  Command run;
  Leaves on_failure;
  bool unlocked_after;  // after a success (or, for EarlierSteps, after the retry)
  Command retry = {};
};

VaultResult<void> done(VaultResult<SecretKey> r) {
  if (!r) return std::unexpected(r.error());
  return {};
}
// A mutation, which the vault hook follows inside its transaction.
VaultResult<void> done(mutations::MutationResult<void> r) {
  if (!r) return std::unexpected(VaultError(Refusal(r.error().display())));
  return {};
}
std::int64_t id_of(const Connection& conn, std::string_view table, std::string_view uuid) {
  return conn.query_row<std::int64_t>(fmt::format("SELECT id FROM {} WHERE uuid = ?1", table), {uuid}).value_or(-1);
}

class VaultFaultTest : public ::testing::Test {
 protected:
  void TearDown() override {
    remove_key(fixture.vault_uuid);
    remove_key(fixture.inner_uuid);
  }

  void make(std::string_view type, std::string_view uuid, std::string_view value) {
    auto r = calyra_sync_engine::apply_incoming_op(*conn, type, uuid, "create", std::nullopt, value, kTs);
    ASSERT_TRUE(r) << r.error().display();
  }
  void remove(std::string_view type, std::string_view uuid) {
    auto r = calyra_sync_engine::apply_incoming_op(*conn, type, uuid, "delete", std::nullopt, std::nullopt, kTs);
    ASSERT_TRUE(r) << r.error().display();
  }

  // A vault holding a list, a section, a task with a subtask and a tag,
  // and a note page with a sub-page and blocks, under both a row deleted
  // before the securing; the list's sub-list with its task in a second
  // vault. Beside them, a plain list of the same shape.
  void build() {
    conn = calyra_core::db::init(Connection::open_in_memory().value()).value();
    auto made = create_vault(*conn, "Private", kPassword, {"todo", "notes"}, kFast);
    ASSERT_TRUE(made) << made.error().display();
    auto inner = create_vault(*conn, "Inner", kPassword, {"todo"}, kFast);
    ASSERT_TRUE(inner) << inner.error().display();
    fixture = {made->uuid, made->key, inner->uuid, inner->key};
    for (std::string_view prefix : {"L", "O"}) {
      const std::string p(prefix);
      make("list", p, fmt::format(R"({{"name":"{}"}})", p));
      make("list", p + "-sub", fmt::format(R"({{"name":"sub","parent_uuid":"{}"}})", p));
      make("section", p + "-s", fmt::format(R"({{"list_uuid":"{}","name":"Now"}})", p));
      make("task", p + "-t1", fmt::format(R"({{"list_uuid":"{0}","section_uuid":"{0}-s","title":"top"}})", p));
      make("task", p + "-t2", fmt::format(R"({{"list_uuid":"{0}","parent_uuid":"{0}-t1","title":"sub"}})", p));
      make("task", p + "-t3", fmt::format(R"({{"list_uuid":"{0}-sub","title":"below"}})", p));
      make("task", p + "-gone", fmt::format(R"({{"list_uuid":"{0}","parent_uuid":"{0}-t1","title":"gone"}})", p));
      remove("task", p + "-gone");
    }
    make("note_tag", "tag", R"({"name":"private"})");
    make("entity_tag", "et", R"({"entity_kind":"task","entity_uuid":"L-t1","tag_uuid":"tag"})");
    make("note_page", "P", R"({"title":"diary"})");
    make("note_page", "P-sub", R"({"title":"inner","parent_uuid":"P"})");
    for (auto [block, page] : {std::pair{"B1", "P"}, {"B2", "P"}, {"B3", "P-sub"}, {"B-gone", "P"}}) {
      make("note_block", block, fmt::format(R"({{"page_uuid":"{}","plain_text":"{}"}})", page, block));
    }
    remove("note_block", "B-gone");
    for (auto [vault, type, uuid] : {std::tuple{fixture.vault_uuid, "list", "L"},
                                     {fixture.vault_uuid, "note_page", "P"},
                                     {fixture.inner_uuid, "list", "L-sub"}}) {
      auto secured = secure_container(*conn, vault, type, uuid);
      ASSERT_TRUE(secured) << secured.error().display();
    }
  }

  // Keeps a copy of the database / puts a fresh copy back.
  void keep() {
    saved = Connection::open_in_memory().value();
    copy_database(*conn, *saved);
  }
  void restore(bool unlocked) {
    auto fresh = Connection::open_in_memory().value();
    copy_database(*saved, fresh);
    conn = calyra_core::db::init(std::move(fresh)).value();
    if (unlocked) {
      remember_key(fixture.vault_uuid, fixture.key);
    } else {
      remove_key(fixture.vault_uuid);
    }
    remember_key(fixture.inner_uuid, fixture.inner_key);
  }

  std::vector<std::string> vault_uuids() {
    return conn
        ->query_map("SELECT uuid FROM vaults ORDER BY id", {},
                    [](const calyra_core::sql::Row& r) { return r.get<std::string>(0); })
        .value();
  }
  // The vaults `before` did not hold: none is unlocked. Then they go, with
  // their operations, so that what is left can be compared.
  void expect_new_vaults_locked_and_drop_them(const std::vector<std::string>& before) {
    for (const std::string& uuid : vault_uuids()) {
      if (std::ranges::find(before, uuid) != before.end()) continue;
      EXPECT_FALSE(is_unlocked(uuid)) << "new vault " << uuid;
      remove_key(uuid);
      ASSERT_TRUE(
          conn->execute("DELETE FROM sync_log WHERE entity_type = "
                        "'vault' AND entity_uuid = ?1",
                        {uuid}));
      ASSERT_TRUE(conn->execute("DELETE FROM vaults WHERE uuid = ?1", {uuid}));
    }
  }

  // A vault a command made stays unlocked after the command; the next run
  // starts from the saved copy, which does not hold it.
  void forget_made_vaults() {
    for (const std::string& uuid : vault_uuids()) {
      if (uuid != fixture.vault_uuid && uuid != fixture.inner_uuid) remove_key(uuid);
    }
  }

  // What the next start finds: no key in memory, the file as it was left,
  // opened and relocked.
  void restart() {
    for (const std::string& uuid : vault_uuids()) remove_key(uuid);
    auto fresh = Connection::open_in_memory().value();
    copy_database(*conn, fresh);
    conn = calyra_core::db::init(std::move(fresh)).value();
    auto relocked = relock_all(*conn);
    ASSERT_TRUE(relocked) << relocked.error().display();
  }

  // The vault rows whose state no operation of the log carries to the
  // server: a vault without its create, a deleted one without its delete.
  std::string unsynced_vaults() {
    return conn
        ->query_row<std::string>(
            "SELECT COALESCE(group_concat(v.name || CASE WHEN v.deleted_at IS NULL THEN ' (no create)' ELSE "
            "' (deleted, no delete)' END, ', '), '') FROM vaults v WHERE NOT EXISTS (SELECT 1 FROM sync_log l "
            "WHERE l.entity_type = 'vault' AND l.entity_uuid = v.uuid AND l.operation = 'create') OR "
            "(v.deleted_at IS NOT NULL AND NOT EXISTS (SELECT 1 FROM sync_log l WHERE l.entity_type = 'vault' AND "
            "l.entity_uuid = v.uuid AND l.operation = 'delete'))")
        .value();
  }

  void walk(const Case& c);

  std::optional<Connection> conn;
  std::optional<Connection> saved;
  Fixture fixture;
};

void VaultFaultTest::walk(const Case& c) {
  restore(c.unlocked_before);
  const std::string untouched = database_snapshot(*conn);
  const std::vector<std::string> vaults_before = vault_uuids();
  std::int64_t statements = 0;
  {
    StatementFault none(*conn, INT64_MAX);
    auto clean = c.run(*conn, fixture);
    ASSERT_TRUE(clean) << clean.error().display();
    statements = none.started();
  }
  const std::string finished = database_snapshot(*conn, kDrawn);
  forget_made_vaults();
  int failed = 0;
  for (std::int64_t n = 0; n < statements && !HasFailure(); ++n) {
    SCOPED_TRACE(fmt::format("{}: statement {} of {} fails", c.name, n, statements));
    restore(c.unlocked_before);
    const std::string remapped = resolve_remapped_uuid("L");
    VaultResult<void> faulted;
    {
      StatementFault fault(*conn, n);
      faulted = c.run(*conn, fixture);
    }
    if (faulted) {  // the statement needed no memory
      EXPECT_EQ(database_snapshot(*conn, kDrawn), finished);
      EXPECT_EQ(is_unlocked(fixture.vault_uuid), c.unlocked_after);
      forget_made_vaults();
      continue;
    }
    ++failed;
    switch (c.on_failure) {
      case Leaves::Nothing:
        EXPECT_EQ(database_snapshot(*conn), untouched);
        EXPECT_EQ(is_unlocked(fixture.vault_uuid), c.unlocked_before);
        EXPECT_EQ(resolve_remapped_uuid("L"), remapped);
        break;
      case Leaves::EarlierSteps: {
        auto again = (c.retry ? c.retry : c.run)(*conn, fixture);
        ASSERT_TRUE(again) << again.error().display();
        EXPECT_EQ(database_snapshot(*conn, kDrawn), finished);
        EXPECT_EQ(is_unlocked(fixture.vault_uuid), c.unlocked_after);
        break;
      }
      case Leaves::LockedVault:
        expect_new_vaults_locked_and_drop_them(vaults_before);
        EXPECT_EQ(database_snapshot(*conn), untouched);
        EXPECT_EQ(is_unlocked(fixture.vault_uuid), c.unlocked_before);
        break;
    }
  }
  EXPECT_GT(failed, 0) << c.name;
}

TEST_F(VaultFaultTest, EachCommandFailingAtAnyStatementLeavesOnlyWhatItsFailureLeaves) {
  build();
  ASSERT_FALSE(HasFailure());
  keep();
  const std::vector<Case> cases = {
      {"unlock", false, [](auto& c, auto& f) { return done(unlock_vault(c, f.vault_uuid, kPassword)); },
       Leaves::Nothing, true},
      {"relock all", true, [](auto& c, auto&) { return relock_all(c); }, Leaves::EarlierSteps, false},
      {"secure a list", true, [](auto& c, auto& f) { return secure_container(c, f.vault_uuid, "list", "O"); },
       Leaves::Nothing, true},
      {"secure a task", true, [](auto& c, auto& f) { return secure_container(c, f.vault_uuid, "task", "O-t1"); },
       Leaves::Nothing, true},
      {"unsecure a list", true, [](auto& c, auto& f) { return unsecure_container(c, f.vault_uuid, "list", "L"); },
       Leaves::Nothing, true},
      {"rename a vaulted task", true,
       [](auto& c, auto&) { return done(mutations::set_title(c, id_of(c, "tasks", "L-t1"), "renamed")); },
       Leaves::Nothing, true},
      {"delete a vaulted task", true,
       [](auto& c, auto&) { return done(mutations::delete_task(c, id_of(c, "tasks", "L-t1"))); }, Leaves::Nothing,
       true},
      {"change the password", true,
       [](auto& c, auto& f) { return change_vault_password(c, f.vault_uuid, kPassword, "new"); }, Leaves::EarlierSteps,
       true, [](auto& c, auto& f) { return rewrap_password(c, f.vault_uuid, f.key, "new"); }},
      {"change the settings", false,
       [](auto& c, auto& f) {
         return update_vault_settings(c, f.vault_uuid, " Secret ", 60, std::vector<std::string>{"todo"});
       },
       Leaves::EarlierSteps, false},
      {"delete", true, [](auto& c, auto& f) { return delete_vault(c, f.vault_uuid); }, Leaves::EarlierSteps, false},
      {"create", true,
       [](auto& c, auto&) {
         auto made = create_vault(c, "Second", "pw", {}, kFast);
         if (!made) return VaultResult<void>(std::unexpected(made.error()));
         return VaultResult<void>();
       },
       Leaves::LockedVault, true},
  };
  for (const Case& c : cases) {
    walk(c);
    if (HasFailure()) break;
  }
}

// A kill between two of a command's commits, then the next start: every
// vault row this device keeps reaches the server as it stands, or the user
// can still see the vault and give the command again.
TEST_F(VaultFaultTest, AKillBetweenTwoCommitsLeavesNoVaultThatNeverSyncs) {
  build();
  ASSERT_FALSE(HasFailure());
  keep();
  struct KillCase {
    const char* name;
    Command run;
    // Whether the user can give the command again while the vault is listed.
    bool again_while_listed;
  };
  const std::vector<KillCase> cases = {
      {"create",
       [](auto& c, auto&) {
         auto made = create_vault(c, "Second", "pw", {}, kFast);
         if (!made) return VaultResult<void>(std::unexpected(made.error()));
         return VaultResult<void>();
       },
       false},
      {"delete", [](auto& c, auto& f) { return delete_vault(c, f.vault_uuid); }, true},
  };
  for (const KillCase& c : cases) {
    restore(true);
    std::int64_t commits = 0;
    {
      CommitLimit none(*conn, INT64_MAX);
      ASSERT_TRUE(c.run(*conn, fixture)) << c.name;
      commits = none.commits();
    }
    forget_made_vaults();
    ASSERT_GT(commits, 0) << c.name;
    for (std::int64_t k = 0; k < commits; ++k) {
      SCOPED_TRACE(fmt::format("{}: killed after commit {} of {}", c.name, k, commits));
      restore(true);
      {
        CommitLimit kill(*conn, k);
        (void)c.run(*conn, fixture);
      }
      forget_made_vaults();
      restart();
      EXPECT_EQ(unsynced_vaults(), "");
      const bool listed =
          conn->query_row<std::int64_t>("SELECT COUNT(*) FROM vaults WHERE uuid = ?1 AND deleted_at IS NULL",
                                        {fixture.vault_uuid})
              .value() == 1;
      if (c.again_while_listed && listed) {
        ASSERT_TRUE(c.run(*conn, fixture));
        EXPECT_EQ(unsynced_vaults(), "");
      }
    }
  }
}

}  // namespace
}  // namespace calyra_app_shared::vaults
