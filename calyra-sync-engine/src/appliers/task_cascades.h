// A task's completion and archive, settled from its history.
//
// A completion cascade (complete_cascade, complete_recurring) and an
// archive (archived_at) of a task reach the tasks below it. Which tasks
// those are must not depend on when the operation arrived: a subtask made,
// moved in or moved out on another device at about the same time would end
// differently by arrival order. So a task's completion (completed,
// completed_at, auto_completed) and its archived_at are worked out from the
// history alone, in time order from its create:
//
// - its own writes of them, and its moves under another task or to the top
//   level, which clear auto_completed;
// - each cascade or archive of a task that was above it at that time, as the
//   tasks' placement history tells (the latest create or move before that
//   time; a loop of parent links is broken at its smallest uuid, as
//   everywhere). A completing cascade completes it if open (auto_completed),
//   a reopening one reopens it if a cascade had completed it, an archive
//   gives it the archive's value. Deleted tasks are reached as live ones.
//
// So per column the latest write wins, and a task moved out before a
// cascade gets back what its own writes say. The cascade leaves the tasks
// below their updated_at: it is the upper task's write, not theirs. A task
// whose create the history does not hold keeps what the appliers wrote.
#pragma once

#include <string_view>

#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine::task {

// An operation of a task being applied, which the history does not hold
// yet: its field ("" for a create), value and time.
struct PendingOp {
  std::string_view uuid, field, value, ts;
};

// After `op` has been applied: settles the tasks whose completion or
// archive it may change (the task itself, and for a cascade, an archive or
// a move every task that is or ever was below it).
EngineResult<void> settle_cascades_after(SqlConn& conn, const PendingOp& op);

}  // namespace calyra_sync_engine::task
