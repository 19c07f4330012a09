// Opening a large task list: the list_tasks and list_tasks_with_archived
// commands answered as the JSON text the web interface receives, for one
// list of 10,000 tasks (three sections and tasks without one, a third of
// them subtasks, every tenth top-level task archived), against the raw
// baseline: the same SELECT through one prepared statement, stepped and
// written as the same JSON by hand. Both run in the same iteration; the
// "ratio" counter is ours over raw (target: at most 1.5).
#include <sqlite3.h>

#include <memory>
#include <string>

#include "app_lib/commands/tasks.h"
#include "bench_support.h"
#include "calyra_app_shared/runtime/runtime.h"
#include "calyra_app_shared/sync_engine/db_slot.h"
#include "calyra_core/json/writer.h"
#include "calyra_core/models/list.h"
#include "calyra_core/models/section.h"

namespace {

using qiro_bench::die;
using qiro_bench::must;

constexpr int kTasks = 10'000;
// Integer division gives 3,333 subtasks and leaves 6,667 top-level tasks, so there are enough
// parents for one child each.
constexpr int kSubtasks = kTasks / 3;
constexpr int kTopLevel = kTasks - kSubtasks;

// The statement list_tasks runs: ?1 the list, ?2 whether archived tasks
// count, ?3 the lists that head a loop of parents (none here).
constexpr const char* kListTasksSql =
    "WITH RECURSIVE subtree(id) AS ("
    " SELECT id FROM lists WHERE id = ?1"
    " UNION SELECT l.id FROM lists l JOIN subtree s ON l.parent_id = s.id"
    " WHERE l.id NOT IN (SELECT value FROM json_each(?3)) ) "
    "SELECT t.id AS id, t.uuid AS uuid, t.list_id AS list_id, t.title AS title, "
    "t.completed AS completed, t.position AS position, t.due_date AS due_date, "
    "t.completed_at AS completed_at, t.notes AS notes, t.created_at AS created_at, "
    "t.updated_at AS updated_at, t.deleted_at AS deleted_at, t.archived_at AS archived_at, "
    "t.section_id AS section_id, t.recurrence AS recurrence, t.parent_id AS parent_id, "
    "t.auto_completed AS auto_completed "
    "FROM tasks t JOIN lists l ON l.id = t.list_id "
    "LEFT JOIN sections sec ON sec.id = t.section_id "
    "WHERE t.list_id IN (SELECT id FROM subtree) AND t.deleted_at IS NULL "
    "AND (?2 = 1 OR t.archived_at IS NULL) "
    "ORDER BY (t.archived_at IS NOT NULL) ASC, l.position ASC, (t.section_id IS NULL) DESC, "
    "sec.position ASC, t.position ASC";

// The uuid is 16 random bytes as 32 lowercase hex digits. Parameters left unbound are stored as
// NULL, which seed() relies on for tasks without a section or parent.
constexpr const char* kInsertTask =
    "INSERT INTO tasks (uuid, list_id, title, completed, completed_at, due_date, position, section_id, "
    "archived_at, notes, recurrence, parent_id, auto_completed, created_at, updated_at) "
    "VALUES (lower(hex(randomblob(16))), ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 0, "
    "'2026-01-01 00:00:00', '2026-01-01 00:00:00')";

// Empty text stands for NULL here, so a column that must hold an empty string, such as the notes,
// has to be bound directly. SQLite takes its own copy because callers pass temporaries.
void bind_text_or_null(sqlite3_stmt* s, int index, const std::string& text) {
  if (text.empty()) {
    sqlite3_bind_null(s, index);
  } else {
    sqlite3_bind_text(s, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
}

void step_done(sqlite3* db, sqlite3_stmt* s) {
  if (sqlite3_step(s) != SQLITE_DONE) die(sqlite3_errmsg(db));
  sqlite3_reset(s);
  // A reset alone keeps the old bindings. Without this, a task with no section or parent would
  // inherit those of the row before it.
  sqlite3_clear_bindings(s);
}

// One list, three sections and the tasks, in one transaction.
std::int64_t seed(const calyra_core::sql::Connection& conn) {
  namespace list = calyra_core::models::list;
  namespace section = calyra_core::models::section;
  const std::int64_t list_id = must(list::add_task_list_with_kind(conn, "Big", std::nullopt, "list"), "list");
  std::int64_t sections[3];
  for (int i = 0; i < 3; ++i) sections[i] = must(section::add_section(conn, list_id, "Section " + std::to_string(i)), "section");
  sqlite3* db = conn.handle();
  // One transaction for the 10,000 inserts, so they don't each pay for a commit of their own.
  if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db, kInsertTask, -1, &insert, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
  // A section of -1 and a parent of 0 mean none, and both parameters then stay unbound. The number
  // n decides which optional fields are filled, so the data is the same on each run apart from the
  // uuids.
  auto add = [&](int n, std::int64_t position, int section, std::int64_t parent, bool archived) {
    sqlite3_bind_int64(insert, 1, list_id);
    // Quotes in every seventh title make both sides do some JSON escaping.
    const std::string title = "Task number " + std::to_string(n) + (n % 7 == 0 ? " with \"quotes\"" : "");
    sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
    const bool done = n % 5 == 0;
    sqlite3_bind_int(insert, 3, done ? 1 : 0);
    bind_text_or_null(insert, 4, done ? "2026-02-01" : "");
    // Even numbers get a due date; the day runs from 10 to 26 and so always has two digits. For n
    // = 4 it is 2026-03-14.
    bind_text_or_null(insert, 5, n % 2 == 0 ? "2026-03-" + std::to_string(10 + n % 18) : "");
    sqlite3_bind_int64(insert, 6, position);
    if (section >= 0) sqlite3_bind_int64(insert, 7, sections[section]);
    bind_text_or_null(insert, 8, archived ? "2026-02-02 10:00:00" : "");
    // Bound directly so that missing notes are stored as empty text, not NULL. The line break in
    // the others has to be escaped in the JSON.
    sqlite3_bind_text(insert, 9, n % 3 == 0 ? "Some notes\nover two lines" : "", -1, SQLITE_TRANSIENT);
    bind_text_or_null(insert, 10, n % 11 == 0 ? R"({"freq":"weekly","interval":1})" : "");
    if (parent > 0) sqlite3_bind_int64(insert, 11, parent);
    step_done(db, insert);
    return sqlite3_last_insert_rowid(db);
  };
  std::int64_t first_parent = 0;
  for (int n = 0; n < kTopLevel; ++n) {
    // A quarter without a section, the rest spread over the three.
    const std::int64_t id = add(n, 1000 * (n + 1), n % 4 - 1, 0, n % 10 == 9);
    if (n == 0) first_parent = id;
  }
  for (int n = 0; n < kSubtasks; ++n) {
    // A subtask shares its parent's section; parents are the first
    // top-level tasks, each taking one child.
    const int parent = n;
    // The parent's id is worked out from the first one, which relies on the top-level rows having
    // been inserted back to back with consecutive ids. Subtask 5 gets first_parent + 5 and section
    // 5 % 4 - 1 = 0, the same as that parent. Subtasks are never archived, even under an archived
    // parent.
    add(kTopLevel + n, 1000, parent % 4 - 1, first_parent + parent, false);
  }
  sqlite3_finalize(insert);
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
  return list_id;
}

void text_column(calyra_core::json::Writer& out, sqlite3_stmt* s, int column) {
  // NULL and empty text must stay apart: the first becomes null, the second "".
  if (sqlite3_column_type(s, column) == SQLITE_NULL) {
    out.null();
  } else {
    out.string(std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(s, column)),
                                static_cast<std::size_t>(sqlite3_column_bytes(s, column))));
  }
}

void integer_column(calyra_core::json::Writer& out, sqlite3_stmt* s, int column) {
  if (sqlite3_column_type(s, column) == SQLITE_NULL) {
    out.null();
  } else {
    out.integer(sqlite3_column_int64(s, column));
  }
}

// The baseline: one prepared statement, stepped, its columns written as
// the records' JSON.
std::string raw_list_tasks(sqlite3* db, sqlite3_stmt* s, std::int64_t list_id, bool archived) {
  sqlite3_bind_int64(s, 1, list_id);
  sqlite3_bind_int(s, 2, archived ? 1 : 0);
  // An empty array yields no rows from json_each, so the NOT IN test excludes no list.
  sqlite3_bind_text(s, 3, "[]", 2, SQLITE_STATIC);
  calyra_core::json::Writer out;
  out.begin_array();
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    out.begin_object();
    // Column numbers follow the SELECT, while the keys follow the order the command writes,
    // because the two texts are compared whole; hence completedAt (7) comes before dueDate (6).
    // Columns 9 to 11, the created, updated and deleted times, are fetched but not written.
    out.key("id").integer(sqlite3_column_int64(s, 0));
    out.key("uuid");
    text_column(out, s, 1);
    out.key("listId").integer(sqlite3_column_int64(s, 2));
    out.key("title");
    text_column(out, s, 3);
    out.key("completed").boolean(sqlite3_column_int64(s, 4) != 0);
    out.key("completedAt");
    text_column(out, s, 7);
    out.key("dueDate");
    text_column(out, s, 6);
    out.key("position").integer(sqlite3_column_int64(s, 5));
    out.key("sectionId");
    integer_column(out, s, 13);
    out.key("archivedAt");
    text_column(out, s, 12);
    out.key("notes");
    text_column(out, s, 8);
    out.key("recurrence");
    // The rule is JSON in the database but goes out as a string, with its quotes escaped, not as a
    // nested object.
    text_column(out, s, 14);
    out.key("parentId");
    integer_column(out, s, 15);
    out.key("autoCompleted").boolean(sqlite3_column_int64(s, 16) != 0);
    out.end_object();
  }
  // The loop also ends on an error, and a list cut short must not pass for a fast one.
  if (rc != SQLITE_DONE) die(sqlite3_errmsg(db));
  // Makes the statement ready for the next round, which binds all three parameters again.
  sqlite3_reset(s);
  out.end_array();
  return out.take();
}

// state.range(0): 1 for list_tasks_with_archived, 0 for list_tasks.
void BM_ListTasks(benchmark::State& state) {
  const bool archived = state.range(0) != 0;
  qiro_bench::TempDatabase seeded;
  const std::int64_t list_id = seed(seeded.conn());
  auto client = calyra_app_shared::api::ApiClient::with_base_url("http://127.0.0.1:9");
  if (!client) die(client.error());
  app_lib::commands::AppState app_state(std::move(*client), std::make_shared<calyra_app_shared::runtime::Runtime>());
  {
    // The command reads through its own connection to the same file, while the baseline keeps the
    // one that did the seeding. The rows are already committed, so both see them.
    auto conn = must(calyra_core::db::open(seeded.path().string()), "second connection");
    app_state.db->lock().set_database({std::move(conn), "bench"});
  }
  sqlite3* db = seeded.conn().handle();
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, kListTasksSql, -1, &statement, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));

  // The two commands share a signature, so one pointer serves both cases and the lambda below
  // needs no branch.
  auto command = archived ? app_lib::commands::list_tasks_with_archived : app_lib::commands::list_tasks;
  auto ours = [&] {
    auto tasks = command(app_state, list_id);
    if (!tasks) die(tasks.error());
    return app_lib::commands::to_json_text(*tasks);
  };
  // Both give the same text, or the comparison means nothing.
  const std::string expected = raw_list_tasks(db, statement, list_id, archived);
  // Any difference in row order, key order or escaping ends the run here, before anything is
  // timed.
  if (ours() != expected) die("the command and the baseline disagree");
  // 10,000 rows with archived tasks and 9,334 without, as the 666 archived ones drop out.
  const auto rows = command(app_state, list_id)->size();

  // Adding up the sizes uses each result, so the compiler can't discard the work being timed.
  std::size_t bytes = 0;
  qiro_bench::compare_rounds(
      state, 1, [&](int) { bytes += raw_list_tasks(db, statement, list_id, archived).size(); },
      [&](int) { bytes += ours().size(); });
  benchmark::DoNotOptimize(bytes);
  state.counters["rows"] = static_cast<double>(rows);
  // Must come before the function returns, since the statement belongs to the connection that
  // seeded holds and closes.
  sqlite3_finalize(statement);
}
BENCHMARK(BM_ListTasks)->ArgName("with_archived")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

QIRO_BENCHMARK_MAIN()
