// Applying pulled operations: 100,000 task creates, then a title update of
// each, in pages of 500 operations, each page in one transaction, through the
// apply entry and the dispatcher, against the raw baseline of the same
// inserts and updates through prepared statements on the bare handle. Each
// iteration runs both, one after the other on fresh databases of their own,
// so both see the same machine load. Reported counters: our rate, the raw
// rate (operations per second) and the ratio of our time to the raw time
// (target <= 3x).
//
// A second case weighs the last-writer-wins test per field: the same 100,000
// title updates pulled as pages of the pull (the apply entry, a savepoint
// each, the history row of each), once with the test per field group that
// reads the row's recorded writes, once with the row-level test alone that
// it replaced (field_clock's benchmark switch), each after the same pulled
// creates on a fresh database. Reported: the ratio of the first time to the
// second (target <= 1.15x).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_support.h"
#include "calyra_app_shared/sync_engine/pull_apply.h"
#include "calyra_core/sqlite.h"
#include "calyra_core/uuid.h"
#include "calyra_sync_engine/dispatcher.h"
#include "calyra_sync_engine/field_clock.h"

using namespace calyra_core;
using namespace qiro_bench;

namespace {

constexpr int kTasks = 100'000;
constexpr int kPage = 500;
constexpr const char* kCreateTs = "2026-03-01 10:00:00.000";
constexpr const char* kUpdateTs = "2026-03-01 11:00:00.000";

// The pulled operations, as another device would have sent them: a create
// naming the list and position, then a title update.
struct PulledTasks {
  std::string inbox = new_uuid();
  std::vector<std::string> uuids, titles, create_values, new_titles, update_values;

  PulledTasks() {
    for (int i = 0; i < kTasks; ++i) {
      uuids.push_back(new_uuid());
      titles.push_back(fmt::format("Task {}", i));
      create_values.push_back(
          fmt::format(R"({{"list_uuid":"{}","position":{},"title":"{}"}})", inbox, (i + 1) * 1000, titles.back()));
      new_titles.push_back(fmt::format("Renamed {}", i));
      update_values.push_back(fmt::format("\"{}\"", new_titles.back()));
    }
  }
};

void set_inbox_uuid(const sql::Connection& conn, const std::string& uuid) {
  must(conn.execute("UPDATE lists SET uuid = ?1 WHERE id = 1", {uuid}), "inbox");
}

// Ours: every operation through the apply entry, a transaction per page.
void apply_all(const sql::Connection& conn, const PulledTasks& ops) {
  for (const bool create : {true, false}) {
    for (int start = 0; start < kTasks; start += kPage) {
      auto tx = must(sql::Transaction::begin(conn), "begin");
      for (int i = start; i < start + kPage; ++i) {
        const auto k = static_cast<std::size_t>(i);
        auto r = create ? calyra_sync_engine::apply_incoming_op(conn, "task", ops.uuids[k], "create", std::nullopt,
                                                                ops.create_values[k], kCreateTs)
                        : calyra_sync_engine::apply_incoming_op(conn, "task", ops.uuids[k], "update", "title",
                                                                ops.update_values[k], kUpdateTs);
        if (!r || *r != calyra_sync_engine::OpOutcome::Applied) die("apply");
      }
      must(tx.commit(), "commit");
    }
  }
}

// The raw baseline: the same rows written with prepared statements.
class RawTaskStatements : public RawStatements {
 public:
  explicit RawTaskStatements(sqlite3* db)
      : RawStatements(db),
        insert_(prepare("INSERT INTO tasks (list_id, title, position, uuid, completed, due_date, completed_at, "
                        "notes, archived_at, section_id, recurrence, parent_id, auto_completed, created_at, "
                        "updated_at) VALUES (1, ?1, ?2, ?3, 0, NULL, NULL, '', NULL, NULL, NULL, NULL, 0, ?4, ?4)")),
        update_(prepare("UPDATE tasks SET title = ?1, updated_at = ?2 WHERE uuid = ?3")) {}

  void insert(const std::string& title, std::int64_t position, const std::string& uuid) {
    bind_text(insert_, 1, title);
    sqlite3_bind_int64(insert_, 2, position);
    bind_text(insert_, 3, uuid);
    sqlite3_bind_text(insert_, 4, kCreateTs, -1, SQLITE_STATIC);
    step(insert_);
  }
  void update(const std::string& title, const std::string& uuid) {
    bind_text(update_, 1, title);
    sqlite3_bind_text(update_, 2, kUpdateTs, -1, SQLITE_STATIC);
    bind_text(update_, 3, uuid);
    step(update_);
  }

 private:
  sqlite3_stmt* insert_;
  sqlite3_stmt* update_;
};

void write_all_raw(RawTaskStatements& raw, const PulledTasks& ops) {
  for (const bool create : {true, false}) {
    for (int start = 0; start < kTasks; start += kPage) {
      raw.exec("BEGIN");
      for (int i = start; i < start + kPage; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (create) {
          raw.insert(ops.titles[k], (i + 1) * 1000, ops.uuids[k]);
        } else {
          raw.update(ops.new_titles[k], ops.uuids[k]);
        }
      }
      raw.exec("COMMIT");
    }
  }
}

void BM_ApplyPulledTaskOps(benchmark::State& state) {
  const PulledTasks ops;
  double ours = 0;
  double base = 0;
  int rounds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      TempDatabase raw_db;
      RawTaskStatements raw(raw_db.conn().handle());
      state.ResumeTiming();
      base += seconds([&] { write_all_raw(raw, ops); });
      state.PauseTiming();
    }
    {
      TempDatabase ours_db;
      set_inbox_uuid(ours_db.conn(), ops.inbox);
      state.ResumeTiming();
      ours += seconds([&] { apply_all(ours_db.conn(), ops); });
      state.PauseTiming();
      if (must(ours_db.conn().query_row<std::int64_t>("SELECT COUNT(*) FROM tasks WHERE title LIKE 'Renamed %'"),
               "count") != kTasks) {
        die("not every operation was applied");
      }
    }
    state.ResumeTiming();
    ++rounds;
  }
  report_against_raw(state, 2.0 * kTasks * rounds, ours, base);
}

// The pulled operations as the pull hands them over: pages of 500 from
// another device, creates first (value as JSON), then the title updates.
struct PulledPages {
  std::vector<std::vector<calyra_sync::SyncOperation>> creates, updates;

  explicit PulledPages(const PulledTasks& ops) {
    std::int64_t seq = 0;
    for (const bool create : {true, false}) {
      auto& pages = create ? creates : updates;
      for (int start = 0; start < kTasks; start += kPage) {
        auto& page = pages.emplace_back();
        for (int i = start; i < start + kPage; ++i) {
          const auto k = static_cast<std::size_t>(i);
          page.push_back(calyra_sync::SyncOperation{
              ++seq, "other-device", calyra_sync::EntityType::Task, ops.uuids[k],
              create ? calyra_sync::OpKind::Create : calyra_sync::OpKind::Update,
              create ? std::nullopt : std::optional<std::string>("title"),
              nlohmann::json::parse(create ? ops.create_values[k] : ops.update_values[k]),
              create ? kCreateTs : kUpdateTs});
        }
      }
    }
  }
};

void apply_pages(const sql::Connection& conn, const std::vector<std::vector<calyra_sync::SyncOperation>>& pages) {
  const calyra_app_shared::sync_engine::PageContext context{"this-device", false,
                                                             calyra_app_shared::sync_engine::default_dispatcher()};
  for (const auto& page : pages) {
    auto counts = must(calyra_app_shared::sync_engine::apply_pulled_ops(conn, page, *page.back().seq, context), "page");
    if (counts.applied != page.size()) die("a pulled operation was not applied");
  }
}

// The time of the pulled title updates after the pulled creates, on a fresh
// database, with the per-field test or the row-level one.
double pulled_updates_seconds(const PulledTasks& ops, const PulledPages& pages, bool row_level) {
  TempDatabase db;
  set_inbox_uuid(db.conn(), ops.inbox);
  apply_pages(db.conn(), pages.creates);
  calyra_sync_engine::field_clock::use_row_level_test_for_benchmark(row_level);
  const double s = seconds([&] { apply_pages(db.conn(), pages.updates); });
  calyra_sync_engine::field_clock::use_row_level_test_for_benchmark(false);
  if (must(db.conn().query_row<std::int64_t>("SELECT COUNT(*) FROM tasks WHERE title LIKE 'Renamed %'"), "count") !=
      kTasks) {
    die("not every update was applied");
  }
  return s;
}

void BM_PulledUpdatesPerFieldAgainstRowLevel(benchmark::State& state) {
  const PulledTasks ops;
  const PulledPages pages(ops);
  std::vector<double> ratios;
  for (auto _ : state) {
    state.PauseTiming();
    const double row_level = pulled_updates_seconds(ops, pages, true);
    const double per_field = pulled_updates_seconds(ops, pages, false);
    ratios.push_back(per_field / row_level);
    state.ResumeTiming();
  }
  report_ratio(state, "ratio", "pulled updates, per-field test / row-level test", median(ratios), 1.15);
}

}  // namespace

BENCHMARK(BM_ApplyPulledTaskOps)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PulledUpdatesPerFieldAgainstRowLevel)->Unit(benchmark::kMillisecond)->Iterations(3);

QIRO_BENCHMARK_MAIN()
