// Recording local operations: 10,000 task title updates, each recorded with
// record_local_op, inside one transaction, against the raw baseline of the
// same row update plus a log-row and a history-row insert through prepared
// statements. Each iteration runs both, one after the other on databases of
// their own, so both see the same machine load. Reported counters: our rate,
// the raw rate (operations per second) and the ratio of our time to the raw
// time (target <= 2x).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_support.h"
#include "calyra_core/db.h"
#include "calyra_core/sqlite.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_core/uuid.h"

using namespace calyra_core;
using namespace qiro_bench;

namespace {

constexpr int kOps = 10'000;

// A migrated database in a fresh temporary folder with kOps tasks in the
// inbox; removed with the object.
class BenchDb {
 public:
  BenchDb() {
    inbox_ = must(conn().query_row<std::string>("SELECT uuid FROM lists WHERE id = 1"), "inbox");
    auto tx = must(sql::Transaction::begin(conn()), "begin");
    for (int i = 0; i < kOps; ++i) {
      uuids_.push_back(new_uuid());
      must(conn().execute("INSERT INTO tasks (list_id, title, uuid) VALUES (1, 'task', ?1)", {uuids_.back()}),
           "seed");
    }
    must(tx.commit(), "commit");
  }
  const sql::Connection& conn() const { return db_.conn(); }
  const std::vector<std::string>& uuids() const { return uuids_; }
  const std::string& inbox() const { return inbox_; }

 private:
  TempDatabase db_;
  std::vector<std::string> uuids_;
  std::string inbox_;
};

std::string title_json(int round, int i) { return fmt::format("\"title {} {}\"", round, i); }

// One round of ours: the model's write, then the recording, per task.
void record_round(const BenchDb& db, int round) {
  const auto& conn = db.conn();
  auto tx = must(sql::Transaction::begin(conn), "begin");
  for (int i = 0; i < kOps; ++i) {
    const std::string& uuid = db.uuids()[static_cast<std::size_t>(i)];
    const std::string value = title_json(round, i);
    auto stmt = must(conn.prepare_cached("UPDATE tasks SET title = ?1, updated_at = datetime('now') WHERE uuid = ?2"),
                     "prepare");
    must(stmt->bind({value, uuid}), "bind");
    must(stmt->run(), "update");
    must(sync::record_local_op(conn, "task", uuid, "update", "title", value), "record_local_op");
  }
  must(tx.commit(), "commit");
}

// The raw baseline: prepared statements on the bare handle, no helpers.
struct RawStatements {
  sqlite3* db;
  sqlite3_stmt* update = nullptr;
  sqlite3_stmt* log = nullptr;
  sqlite3_stmt* history = nullptr;

  explicit RawStatements(sqlite3* handle) : db(handle) {
    prepare("UPDATE tasks SET title = ?1, updated_at = strftime('%Y-%m-%d %H:%M:%f','now') WHERE uuid = ?2",
            &update);
    prepare("INSERT INTO sync_log (entity_type, entity_uuid, operation, field, value, timestamp) "
            "VALUES ('task', ?1, 'update', 'title', ?2, strftime('%Y-%m-%d %H:%M:%f','now'))",
            &log);
    prepare("INSERT INTO history_log (entity_type, entity_uuid, operation, field, value, op_timestamp, origin, "
            "scope_uuid) VALUES ('task', ?1, 'update', 'title', ?2, strftime('%Y-%m-%d %H:%M:%f','now'), "
            "'local', ?3)",
            &history);
  }
  ~RawStatements() {
    sqlite3_finalize(update);
    sqlite3_finalize(log);
    sqlite3_finalize(history);
  }
  void prepare(const char* sql, sqlite3_stmt** out) {
    if (sqlite3_prepare_v2(db, sql, -1, out, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
  }
  void run(sqlite3_stmt* s, std::initializer_list<const std::string*> texts) {
    int index = 1;
    for (const std::string* t : texts) {
      sqlite3_bind_text(s, index++, t->data(), static_cast<int>(t->size()), SQLITE_STATIC);
    }
    if (sqlite3_step(s) != SQLITE_DONE) die(sqlite3_errmsg(db));
    sqlite3_reset(s);
  }
};

void raw_round(const BenchDb& db, RawStatements& raw, int round) {
  if (sqlite3_exec(raw.db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) die("begin");
  for (int i = 0; i < kOps; ++i) {
    const std::string& uuid = db.uuids()[static_cast<std::size_t>(i)];
    const std::string value = title_json(round, i);
    raw.run(raw.update, {&value, &uuid});
    raw.run(raw.log, {&uuid, &value});
    raw.run(raw.history, {&uuid, &value, &db.inbox()});
  }
  if (sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) die("commit");
}

void BM_RecordLocalOps(benchmark::State& state) {
  BenchDb ours_db;
  BenchDb raw_db;
  RawStatements raw(raw_db.conn().handle());
  compare_rounds(
      state, kOps, [&](int round) { raw_round(raw_db, raw, round); },
      [&](int round) { record_round(ours_db, round); });
}

}  // namespace

BENCHMARK(BM_RecordLocalOps)->Unit(benchmark::kMillisecond)->Iterations(10);

QIRO_BENCHMARK_MAIN()
