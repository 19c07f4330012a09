// Relocking a vaulted list: the purge deletes every member row. Each
// delete makes SQLite look for the rows that refer to the deleted one, so
// the relock must not slow down with the size of the rest of the database
// nor grow faster than the vault.
//
// Three relocks of the same kind of vault (a list with its tasks, sealed,
// unlocked again before each timed relock):
//   16,000 members beside 100,000 other tasks, 16,000 members alone, and
//   1,000 members alone.
// Reported counters: the median seconds of each over the rounds and the
// ratios beside ÷ alone (target <= 1.5x) and 16,000 ÷ 1,000 (target <= 20x).
// The 1,000-member relock takes a few tens of milliseconds, so one round
// that a busy machine slows would move a ratio of sums; the median does not.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_support.h"
#include "bench_vaults.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_app_shared/vaults/member_blob.h"
#include "calyra_app_shared/vaults/rehydrate.h"
#include "calyra_core/models/vault.h"

using namespace calyra_core;
using namespace qiro_bench;
namespace vaults = calyra_app_shared::vaults;

namespace {

constexpr int kRounds = 5;

// A database with `others` tasks in a list of their own and a locked vault
// of `members` members: the list and its tasks.
class Sample {
 public:
  Sample(int members, int others) {
    const sql::Connection& c = db_.conn();
    must(c.execute_batch("BEGIN"), "begin");
    create(c, "list", "O", R"({"name":"Others"})");
    must(c.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
                   "INSERT INTO tasks (list_id, title, position, uuid) SELECT (SELECT id FROM lists WHERE uuid = "
                   "'O'), 'Other', i, printf('other-%06d', i) FROM n",
                   {std::int64_t{others}}),
         "others");
    must(c.execute_batch("COMMIT"), "commit");
    vault_ = ok(vaults::create_vault(c, "Bench", "pw", {}, {"argon2id", 8, 1, 1}), "create");
    must(c.execute_batch("BEGIN"), "begin");
    create(c, "list", "L", R"({"name":"Vaulted"})");
    std::vector<std::string> tasks;
    for (int i = 1; i < members; ++i) {
      tasks.push_back(fmt::format("task-{:05}", i));
      create(c, "task", tasks.back(), fmt::format(R"({{"list_uuid":"L","position":{},"title":"Task {}"}})", i, i));
    }
    const auto row = must(models::vault::get_by_uuid(c, vault_.uuid), "vault");
    ok(vaults::seal_member(c, row, vault_.key, "list", "L"), "seal");
    for (const std::string& t : tasks) ok(vaults::seal_member(c, row, vault_.key, "task", t), "seal");
    must(c.execute_batch("COMMIT"), "commit");
    ok(vaults::relock_all(c), "relock");
    members_ = members;
  }

  // The seconds of one relock, the vault unlocked before it.
  double relock() {
    const sql::Connection& c = db_.conn();
    ok(vaults::rehydrate_vault(c, vault_.uuid, vault_.key), "rehydrate");
    if (member_rows() != members_) die("the unlock missed members");
    // The unlock's rows are copied out of the log now, not by a checkpoint
    // that the relock's first commit would start: the relock pays for its
    // own writes only.
    must(c.execute_batch("PRAGMA wal_checkpoint(TRUNCATE)"), "checkpoint");
    const double s = seconds([&] { ok(vaults::relock_vault(c, vault_.uuid), "relock"); });
    if (member_rows() != 0) die("the relock left members in the clear");
    return s;
  }

 private:
  std::int64_t member_rows() {
    return must(db_.conn().query_row<std::int64_t>("SELECT (SELECT COUNT(*) FROM tasks WHERE uuid LIKE 'task-%') + "
                                                   "(SELECT COUNT(*) FROM lists WHERE uuid = 'L')"),
                "count");
  }

  TempDatabase db_;
  vaults::CreatedVault vault_;
  std::int64_t members_ = 0;
};

void BM_RelockVault(benchmark::State& state) {
  Sample beside(16000, 100000), alone(16000, 0), small(1000, 0);
  std::vector<double> t_beside, t_alone, t_small;
  for (auto _ : state) {
    t_beside.push_back(beside.relock());
    t_alone.push_back(alone.relock());
    t_small.push_back(small.relock());
  }
  const double b = median(t_beside), a = median(t_alone), m = median(t_small);
  state.counters["relock_16k_beside_100k_s"] = b;
  state.counters["relock_16k_alone_s"] = a;
  state.counters["relock_1k_alone_s"] = m;
  report_ratio(state, "ratio_beside_alone", "relock of 16,000 members beside 100,000 tasks / alone", b / a, 1.5);
  report_ratio(state, "ratio_16k_1k", "relock of 16,000 members / 1,000 members", a / m, 20);
}

}  // namespace

BENCHMARK(BM_RelockVault)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

QIRO_BENCHMARK_MAIN()
