// Local mutations end to end: 10,000 set_title calls on the tasks of a few
// lists inside one transaction (model write, read-back, the mutation's
// savepoint, the vault hook, record_local_op with its clock, log row,
// updated_at stamp and history row), against the raw baseline of the same
// statements through prepared statements on the bare handle. Each iteration
// runs both, one after the other on databases of their own, so both see the
// same machine load. Reported counters: our rate, the raw rate (mutations
// per second) and the ratio of our time to the raw time (target <= 2.5x).
//
// Other mutation families add their own BM_ function here with a raw round
// of the statements they run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_support.h"
#include "calyra_app_shared/mutations/task.h"
#include "calyra_core/models/list.h"
#include "calyra_core/sqlite.h"
#include "calyra_core/uuid.h"

using namespace calyra_core;
using namespace qiro_bench;

namespace {

constexpr int kOps = 10'000;
constexpr int kLists = 4;

// A migrated database with kOps tasks spread over kLists lists.
class TaskDb {
 public:
  TaskDb() {
    auto tx = must(sql::Transaction::begin(conn()), "begin");
    std::vector<std::int64_t> lists;
    for (int l = 0; l < kLists; ++l) {
      auto id = models::list::add_task_list_with_kind(conn(), fmt::format("list {}", l), std::nullopt, "list");
      lists.push_back(must(std::move(id), "list"));
    }
    for (int i = 0; i < kOps; ++i) {
      must(conn().execute("INSERT INTO tasks (list_id, title, position, uuid) VALUES (?1, 'task', ?2, ?3)",
                          {lists[static_cast<std::size_t>(i % kLists)], (i + 1) * 1000, new_uuid()}),
           "seed");
      ids_.push_back(conn().last_insert_rowid());
    }
    must(tx.commit(), "commit");
  }
  const sql::Connection& conn() const { return db_.conn(); }
  const std::vector<std::int64_t>& ids() const { return ids_; }

 private:
  TempDatabase db_;
  std::vector<std::int64_t> ids_;
};

void mutation_round(const TaskDb& db, int round) {
  const auto& conn = db.conn();
  auto tx = must(sql::Transaction::begin(conn), "begin");
  for (int i = 0; i < kOps; ++i) {
    auto done = calyra_app_shared::mutations::set_title(conn, db.ids()[static_cast<std::size_t>(i)],
                                                        fmt::format("title {} {}", round, i));
    if (!done) die("set_title: " + done.error().display());
  }
  must(tx.commit(), "commit");
}

// The same statements the mutation runs, prepared once, bound and stepped
// by hand.
class RawRound {
 public:
  explicit RawRound(sqlite3* db) : db_(db) {
    savepoint_ = prepare("SAVEPOINT m");
    release_ = prepare("RELEASE m");
    update_ = prepare("UPDATE tasks SET title = ?1, updated_at = datetime('now') WHERE id = ?2");
    read_ = prepare(
        "SELECT id, uuid, list_id, title, completed, position, due_date, completed_at, notes, created_at, "
        "updated_at, deleted_at, archived_at, section_id, recurrence, parent_id, auto_completed "
        "FROM tasks WHERE id = ?1");
    clock_ = prepare(
        "SELECT MAX(strftime('%Y-%m-%d %H:%M:%f','now'), COALESCE((SELECT strftime('%Y-%m-%d %H:%M:%f', "
        "timestamp, '+0.001 seconds') FROM sync_log ORDER BY id DESC LIMIT 1), ''))");
    log_ = prepare(
        "INSERT INTO sync_log (entity_type, entity_uuid, operation, field, value, timestamp) "
        "VALUES ('task', ?1, 'update', 'title', ?2, ?3)");
    stamp_ = prepare("UPDATE tasks SET updated_at = ?1 WHERE uuid = ?2");
    scope_ = prepare("SELECT l.uuid FROM tasks t JOIN lists l ON l.id = t.list_id WHERE t.uuid = ?1");
    history_ = prepare(
        "INSERT INTO history_log (entity_type, entity_uuid, operation, field, value, op_timestamp, origin, "
        "scope_uuid) VALUES ('task', ?1, 'update', 'title', ?2, ?3, 'local', ?4)");
  }
  ~RawRound() {
    for (sqlite3_stmt* s : {savepoint_, release_, update_, read_, clock_, log_, stamp_, scope_, history_}) {
      sqlite3_finalize(s);
    }
  }
  RawRound(const RawRound&) = delete;
  RawRound& operator=(const RawRound&) = delete;

  void run(const TaskDb& db, int round) {
    exec("BEGIN");
    for (int i = 0; i < kOps; ++i) one(db.ids()[static_cast<std::size_t>(i)], round, i);
    exec("COMMIT");
  }

 private:
  void one(std::int64_t id, int round, int i) {
    step_done(savepoint_);
    const std::string title = fmt::format("title {} {}", round, i);
    bind_text(update_, 1, title);
    sqlite3_bind_int64(update_, 2, id);
    step_done(update_);

    sqlite3_bind_int64(read_, 1, id);
    step_row(read_);
    const std::string uuid = column(read_, 1);
    const std::string value = "\"" + column(read_, 3) + "\"";
    sqlite3_reset(read_);

    step_row(clock_);
    const std::string ts = column(clock_, 0);
    sqlite3_reset(clock_);

    bind_text(log_, 1, uuid);
    bind_text(log_, 2, value);
    bind_text(log_, 3, ts);
    step_done(log_);
    bind_text(stamp_, 1, ts);
    bind_text(stamp_, 2, uuid);
    step_done(stamp_);

    bind_text(scope_, 1, uuid);
    step_row(scope_);
    const std::string scope = column(scope_, 0);
    sqlite3_reset(scope_);
    bind_text(history_, 1, uuid);
    bind_text(history_, 2, value);
    bind_text(history_, 3, ts);
    bind_text(history_, 4, scope);
    step_done(history_);
    step_done(release_);
  }

  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db_));
    return s;
  }
  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db_));
  }
  static void bind_text(sqlite3_stmt* s, int index, const std::string& text) {
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
  static std::string column(sqlite3_stmt* s, int index) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, index));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, index))) : std::string();
  }
  void step_done(sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_DONE) die(sqlite3_errmsg(db_));
    sqlite3_reset(s);
  }
  void step_row(sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_ROW) die(sqlite3_errmsg(db_));
  }

  sqlite3* db_;
  sqlite3_stmt* savepoint_;
  sqlite3_stmt* release_;
  sqlite3_stmt* update_;
  sqlite3_stmt* read_;
  sqlite3_stmt* clock_;
  sqlite3_stmt* log_;
  sqlite3_stmt* stamp_;
  sqlite3_stmt* scope_;
  sqlite3_stmt* history_;
};

void BM_SetTitleMutations(benchmark::State& state) {
  TaskDb ours_db;
  TaskDb raw_db;
  RawRound raw(raw_db.conn().handle());
  compare_rounds(
      state, kOps, [&](int round) { raw.run(raw_db, round); }, [&](int round) { mutation_round(ours_db, round); });
}

}  // namespace

BENCHMARK(BM_SetTitleMutations)->Unit(benchmark::kMillisecond)->Iterations(10);

QIRO_BENCHMARK_MAIN()
