// Unlocking a vault of 10,000 members (a list with 4,999 tasks, a note page
// with 4,999 blocks), key derivation excluded: the rehydration opens every
// blob and replays the members as creates in one transaction. The raw
// baseline in the same run reads the same blobs, makes the same AEAD opens
// and inserts the same rows through prepared statements on the bare handle,
// in one transaction. Both start from the locked vault (no plaintext rows).
// Reported counters: members per second for both, and the ratio of our time
// to the raw time (target <= 3x).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_support.h"
#include "bench_vaults.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_app_shared/vaults/member_blob.h"
#include "calyra_app_shared/vaults/rehydrate.h"
#include "calyra_core/models/vault.h"
#include "calyra_sync_engine/dispatcher.h"
#include "calyra_sync_engine/vault/purge.h"
#include "calyra_vault_crypto/blob.h"

using namespace calyra_core;
using namespace qiro_bench;
namespace vaults = calyra_app_shared::vaults;

namespace {

// Tasks and blocks made of each kind. With the one list and the one page that hold them, kMembers
// comes to 2 * 4999 + 2 = 10,000.
constexpr int kEach = 4999;
constexpr int kMembers = 2 * kEach + 2;
// Same text as kMemberTs, which create() passes along, so both sides write equal timestamps.
constexpr const char* kTs = "2026-03-01 10:00:00.000";

// A locked vault of kMembers sealed members.
vaults::CreatedVault seal_sample(const sql::Connection& conn) {
  // The key is derived here, during setup; both timed sides then reuse v.key, which keeps the
  // derivation out of their totals.
  auto v = ok(vaults::create_vault(conn, "Bench", "pw", {}, {"argon2id", 8, 1, 1}), "create");
  std::vector<std::pair<const char*, std::string>> members = {{"list", "L"}, {"note_page", "P"}};
  must(conn.execute_batch("BEGIN"), "begin");
  // The list and the page come before the loop because each task and block names its parent by
  // uuid "L" or "P".
  create(conn, "list", "L", R"({"name":"Bench"})");
  create(conn, "note_page", "P", R"({"title":"Bench"})");
  for (int i = 0; i < kEach; ++i) {
    // The prefixes matter beyond this loop: Raw::unlock sorts blobs into tasks and blocks by them,
    // and member_rows counts by them. For i = 7 the uuids are "task-00007" and "block-00007".
    const std::string t = fmt::format("task-{:05}", i), b = fmt::format("block-{:05}", i);
    create(conn, "task", t, fmt::format(R"({{"list_uuid":"L","position":{},"title":"Task {}"}})", i * 1000, i));
    create(conn, "note_block", b,
           fmt::format(R"({{"page_uuid":"P","position":{},"plain_text":"Block {}","content":"{{}}"}})", i, i));
    members.emplace_back("task", t);
    members.emplace_back("note_block", b);
  }
  const auto row = must(models::vault::get_by_uuid(conn, v.uuid), "vault");
  // Sealing needs the plaintext rows, so it has to finish before relock_all below.
  for (const auto& [type, uuid] : members) ok(vaults::seal_member(conn, row, v.key, type, uuid), "seal");
  must(conn.execute_batch("COMMIT"), "commit");
  ok(vaults::relock_all(conn), "relock");
  return v;
}

// The baseline: the same blobs read, opened and turned into the same rows.
class Raw {
 public:
  // Statements are compiled once here, outside the timed part, so the tables must already exist
  // and unlock() pays only for binding and stepping.
  explicit Raw(sqlite3* db) : db_(db) {
    prepare("SELECT uuid, ciphertext FROM vault_blobs WHERE vault_id = ?1 AND deleted_at IS NULL ORDER BY uuid",
            &select_);
    prepare("INSERT INTO lists (uuid, name, position, updated_at) VALUES (?1, 'Bench', 1000, ?2)", &list_);
    prepare("INSERT INTO note_pages (uuid, title, position, updated_at) VALUES (?1, 'Bench', 0, ?2)", &page_);
    prepare("INSERT INTO tasks (list_id, title, position, uuid, created_at, updated_at) VALUES "
            "((SELECT id FROM lists WHERE uuid = 'L'), ?1, 0, ?2, ?3, ?3)",
            &task_);
    // The uuid is ?2 and the text ?1, against column order, to match the task statement; one
    // binding loop in unlock() can then fill both.
    prepare("INSERT INTO note_blocks (uuid, page_id, plain_text, position, updated_at) VALUES "
            "(?2, (SELECT id FROM note_pages WHERE uuid = 'P'), ?1, 0, ?3)",
            &block_);
  }
  ~Raw() {
    for (sqlite3_stmt* s : {select_, list_, page_, task_, block_}) sqlite3_finalize(s);
  }

  // Expects a locked vault and leaves its rows in place; the caller must relock before the next
  // run.
  void unlock(std::int64_t vault_id, const std::string& vault_uuid, const calyra_vault_crypto::SecretKey& key) {
    exec("BEGIN");
    sqlite3_bind_int64(select_, 1, vault_id);
    std::vector<std::string> tasks, blocks;
    while (sqlite3_step(select_) == SQLITE_ROW) {
      // Copied because SQLite's column pointer is valid only until the next step, while the uuids
      // are needed after the scan.
      const std::string uuid(reinterpret_cast<const char*>(sqlite3_column_text(select_, 0)));
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(select_, 1));
      const std::span<const std::uint8_t> sealed(bytes, static_cast<std::size_t>(sqlite3_column_bytes(select_, 1)));
      // Only success is checked and the plaintext is dropped: the baseline pays for the opening,
      // then inserts fixed text.
      if (!calyra_vault_crypto::decrypt_blob(key, vault_uuid, uuid, sealed)) die("open");
      if (uuid.starts_with("task-")) tasks.push_back(uuid);
      if (uuid.starts_with("block-")) blocks.push_back(uuid);
    }
    // Ends the read before the COMMIT and readies the statement for the next round.
    sqlite3_reset(select_);
    // Parents go in first, since the task and block inserts look up the parent's id by uuid in a
    // subselect.
    for (sqlite3_stmt* s : {list_, page_}) {
      sqlite3_bind_text(s, 1, s == list_ ? "L" : "P", -1, SQLITE_STATIC);
      sqlite3_bind_text(s, 2, kTs, -1, SQLITE_STATIC);
      step(s);
    }
    for (const auto& [stmt, uuids] : {std::pair{task_, &tasks}, {block_, &blocks}}) {
      for (const std::string& uuid : *uuids) {
        sqlite3_bind_text(stmt, 1, "Member", -1, SQLITE_STATIC);
        // SQLITE_STATIC makes SQLite keep the pointer without copying; the string stays alive in
        // its vector until the step is done.
        sqlite3_bind_text(stmt, 2, uuid.data(), static_cast<int>(uuid.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 3, kTs, -1, SQLITE_STATIC);
        step(stmt);
      }
    }
    exec("COMMIT");
  }

 private:
  void prepare(const char* sql, sqlite3_stmt** out) {
    if (sqlite3_prepare_v2(db_, sql, -1, out, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db_));
  }
  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db_));
  }
  void step(sqlite3_stmt* s) {
    // An insert returns no rows, so anything but SQLITE_DONE is a failure. The reset allows new
    // bindings for the next row.
    if (sqlite3_step(s) != SQLITE_DONE) die(sqlite3_errmsg(db_));
    sqlite3_reset(s);
  }

  sqlite3* db_;
  sqlite3_stmt *select_ = nullptr, *list_ = nullptr, *page_ = nullptr, *task_ = nullptr, *block_ = nullptr;
};

std::int64_t member_rows(const sql::Connection& conn) {
  // A complete unlock gives 4999 + 4999 + 1 + 1 = 10,000, equal to kMembers.
  return must(conn.query_row<std::int64_t>("SELECT (SELECT COUNT(*) FROM tasks WHERE uuid LIKE 'task-%') + "
                                           "(SELECT COUNT(*) FROM note_blocks WHERE uuid LIKE 'block-%') + "
                                           "(SELECT COUNT(*) FROM lists WHERE uuid = 'L') + "
                                           "(SELECT COUNT(*) FROM note_pages WHERE uuid = 'P')"),
              "count");
}

void BM_UnlockVault(benchmark::State& state) {
  TempDatabase db;
  const sql::Connection& conn = db.conn();
  const vaults::CreatedVault v = seal_sample(conn);
  // Declared after db so that it is destroyed first, finalizing its statements while the
  // connection is still open.
  Raw raw(conn.handle());
  double ours = 0, base = 0;
  int rounds = 0;
  for (auto _ : state) {
    base += seconds([&] { raw.unlock(v.id, v.uuid, v.key); });
    // Counting and relocking stay out of the benchmark's own clock; the counters rely on the two
    // seconds() sums instead. The relock gives the next side the same locked start.
    state.PauseTiming();
    if (member_rows(conn) != kMembers) die("the baseline missed rows");
    ok(vaults::relock_all(conn), "relock");
    state.ResumeTiming();
    ours += seconds([&] { ok(vaults::rehydrate_vault(conn, v.uuid, v.key), "rehydrate"); });
    state.PauseTiming();
    if (member_rows(conn) != kMembers) die("not every member was rebuilt");
    ok(vaults::relock_all(conn), "relock");
    state.ResumeTiming();
    ++rounds;
  }
  // Over 3 rounds each side handles 30,000 members: with ours = 0.6 and base = 0.3 the rates are
  // 50,000 and 100,000 per second, and the ratio is 2.
  state.counters["ours_members_per_s"] = kMembers * rounds / ours;
  state.counters["raw_members_per_s"] = kMembers * rounds / base;
  state.counters["ratio"] = ours / base;
}

}  // namespace

// The iteration count is fixed at three, and the time shown per iteration covers the baseline and
// our unlock together.
BENCHMARK(BM_UnlockVault)->Unit(benchmark::kMillisecond)->Iterations(3);

QIRO_BENCHMARK_MAIN()
