// Order independence: two fresh databases that receive the same operations
// in different orders end with the same live rows and read the same trees.
// Covered: the link families that settle their natural key (page tags,
// entity tags, project links), task moves, a section delete against later
// edits of its tasks, children made or moved under parents the other device
// deletes, crossing moves of lists, note pages and project items, and
// vaults: settings and blob contents under last-writer-wins, and a blob its
// sealer deletes and seals again. (Updates of two different fields of one
// row do not converge under the row's one update time, in any family, so
// each row takes one kind of update.)
//
// The operations are those two devices make concurrently: per link key a
// create from each device, with random uuids and timestamps around an older
// tombstone of the key that both databases already hold; per task a few
// moves from each device; title edits from both devices of the tasks of a
// section the first device deleted earlier; from the first device the
// deletes of a list, a task, a calendar and a reading list, and from the
// second a child made or moved under each (its last operation on that
// child); each device moving one of two lists, pages and items under the
// other. Each device's own operations keep their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "calyra_core/history.h"
#include "calyra_core/models/list.h"
#include "calyra_core/models/note_page.h"
#include "calyra_core/models/project_item.h"
#include "calyra_core/models/task.h"
#include "calyra_sync_engine/dispatcher.h"
#include "support/apply_fixture.h"
#include "support/temp_db.h"

using calyra_core::testing::kOpTime;

namespace calyra_sync_engine {
namespace {

using namespace testing;

struct Operation {
  std::string type, uuid, op;
  std::optional<std::string> field, value;
  std::string ts;
};

// The rows both databases start from, applied in this order.
std::vector<Operation> base_operations() {
  const std::string t = "2024-06-01 08:00:00.000";
  std::vector<Operation> ops = {
      {"list", "L1", "create", {}, R"({"name":"One"})", t},
      {"list", "L2", "create", {}, R"({"name":"Two"})", t},
      {"list", "L3", "create", {}, R"({"name":"Three"})", t},
      {"note_page", "P1", "create", {}, R"({"title":"p1"})", t},
      {"note_page", "P2", "create", {}, R"({"title":"p2"})", t},
      {"note_tag", "T1", "create", {}, R"({"name":"t1"})", t},
      {"note_tag", "T2", "create", {}, R"({"name":"t2"})", t},
      {"project", "PR", "create", {}, R"({"name":"pr"})", t},
  };
  for (const char* item : {"I1", "I2", "I3"}) {
    ops.push_back({"project_item", item, "create", {}, R"({"project_uuid":"PR"})", t});
  }
  for (const char* task : {"M1", "M2", "M3", "M4"}) {
    ops.push_back({"task", task, "create", {}, R"({"title":"m","list_uuid":"L1"})", t});
  }
  // A section with two tasks, parents that one device deletes, and the
  // tasks the other moves under them.
  ops.push_back({"section", "S1", "create", {}, R"({"list_uuid":"L1"})", t});
  for (const char* task : {"N1", "N2"}) {
    ops.push_back({"task", task, "create", {}, R"({"title":"n","list_uuid":"L1","section_uuid":"S1"})", t});
  }
  ops.push_back({"list", "L4", "create", {}, R"({"name":"Four"})", t});
  ops.push_back({"calendar", "CAL", "create", {}, "{}", t});
  ops.push_back({"calendar", "CAL2", "create", {}, "{}", t});
  ops.push_back({"event", "EV2", "create", {}, R"({"calendar_uuid":"CAL2"})", t});
  ops.push_back({"reading_list", "RL", "create", {}, "{}", t});
  for (const char* task : {"PT", "K1", "K2"}) {
    ops.push_back({"task", task, "create", {}, R"({"title":"k","list_uuid":"L1"})", t});
  }
  // Every key once linked and unlinked at 12:00:30, in the middle of the
  // window of the concurrent creates below.
  const std::string tombstone = "2024-06-01 12:00:30.000";
  auto link_and_unlink = [&](const char* type, const std::string& uuid, const std::string& value) {
    ops.push_back({type, uuid, "create", {}, value, t});
    ops.push_back({type, uuid, "delete", {}, {}, tombstone});
  };
  link_and_unlink("note_page_tag", "gone-pt", R"({"page_uuid":"P1","tag_uuid":"T1"})");
  link_and_unlink("entity_tag", "gone-et", R"({"entity_kind":"task","entity_uuid":"M1","tag_uuid":"T1"})");
  link_and_unlink("project_link", "gone-pl", R"({"pred_uuid":"I1","succ_uuid":"I2"})");
  ops.push_back({"vault", "VA", "create", {}, R"({"name":"Safe"})", t});
  for (const char* blob : {"B1", "B2", "B3"}) {
    ops.push_back({"vault_blob", blob, "create", {}, R"({"ciphertext":"AAAA","vault_uuid":"VA"})", t});
  }
  return ops;
}

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  // A uuid-shaped text; the random hex decides which link of a key wins.
  std::string uuid() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 32; ++i) {
      if (i == 8 || i == 12 || i == 16 || i == 20) s += '-';
      s += kHex[pick(16)];
    }
    return s;
  }
  // A timestamp between 12:00:00 and 12:00:59.999, distinct from the others.
  std::string ts() {
    for (;;) {
      const int ms = pick(60000);
      char buf[32];
      std::snprintf(buf, sizeof buf, "2024-06-01 12:00:%02d.%03d", ms / 1000, ms % 1000);
      if (std::find(used_.begin(), used_.end(), buf) == used_.end()) {
        used_.emplace_back(buf);
        return buf;
      }
    }
  }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::mt19937& rng() { return rng_; }

 private:
  std::mt19937 rng_;
  std::vector<std::string> used_;
};

// Two devices' operations: for every link key one create each, and for every
// task a few moves each, their timestamps increasing within a device.
std::array<std::vector<Operation>, 2> device_operations(Generator& g) {
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"note_page_tag", R"({"page_uuid":"P1","tag_uuid":"T1"})"},
      {"note_page_tag", R"({"page_uuid":"P1","tag_uuid":"T2"})"},
      {"note_page_tag", R"({"page_uuid":"P2","tag_uuid":"T1"})"},
      {"entity_tag", R"({"entity_kind":"task","entity_uuid":"M1","tag_uuid":"T1"})"},
      {"entity_tag", R"({"entity_kind":"task","entity_uuid":"M1","tag_uuid":"T2"})"},
      {"entity_tag", R"({"entity_kind":"list","entity_uuid":"M1","tag_uuid":"T1"})"},
      {"project_link", R"({"pred_uuid":"I1","succ_uuid":"I2"})"},
      {"project_link", R"({"pred_uuid":"I2","succ_uuid":"I1"})"},
      {"project_link", R"({"pred_uuid":"I2","succ_uuid":"I3"})"},
  };
  std::array<std::vector<Operation>, 2> devices;
  for (auto& ops : devices) {
    for (const auto& [type, value] : keys) ops.push_back({type, g.uuid(), "create", {}, value, g.ts()});
    for (const char* task : {"M1", "M2", "M3", "M4"}) {
      for (int n = g.pick(3); n >= 0; --n) {
        const char* list = std::array{"L1", "L2", "L3"}[g.pick(3)];
        ops.push_back(
            {"task", task, "update", "move",
             std::string(R"({"list_uuid":")") + list + R"(","position":)" + std::to_string(g.pick(5000)) + "}",
             g.ts()});
      }
    }
    for (const char* blob : {"B1", "B2"}) {
      ops.push_back({"vault_blob", blob, "update", "content", "\"" + g.uuid().substr(0, 8) + "\"", g.ts()});
    }
    ops.push_back({"vault", "VA", "update", "settings", R"({"name":")" + g.uuid() + "\"}", g.ts()});
    for (const char* task : {"N1", "N2"}) {
      for (int n = g.pick(3); n >= 0; --n) {
        ops.push_back({"task", task, "update", "title", "\"" + g.uuid().substr(0, 8) + "\"", g.ts()});
      }
    }
    std::shuffle(ops.begin(), ops.end(), g.rng());
    // The first device deletes B3 and later seals it again (a revival).
    if (&ops == &devices[0]) {
      const auto at = static_cast<std::ptrdiff_t>(g.pick(static_cast<int>(ops.size())));
      ops.insert(ops.begin() + at, {"vault_blob", "B3", "delete", {}, {}, g.ts()});
      ops.push_back({"vault_blob", "B3", "create", {}, R"({"ciphertext":"BBBB","vault_uuid":"VA"})", g.ts()});
    }
    // A device stamps its own operations in increasing order.
    std::vector<std::string> stamps;
    for (const Operation& op : ops) stamps.push_back(op.ts);
    std::sort(stamps.begin(), stamps.end());
    for (std::size_t i = 0; i < ops.size(); ++i) ops[i].ts = stamps[i];
  }
  // The section delete comes before every edit of its tasks.
  devices[0].insert(devices[0].begin(), {"section", "S1", "delete", {}, {}, "2024-06-01 11:59:59.000"});
  // Deletes on the first device; children under the same parents on the
  // second, each its last operation on that child.
  std::vector<Operation> deletes = {
      {"list", "L4", "delete", {}, {}, g.ts()},
      {"task", "PT", "delete", {}, {}, g.ts()},
      {"calendar", "CAL", "delete", {}, {}, g.ts()},
      {"reading_list", "RL", "delete", {}, {}, g.ts()},
  };
  std::vector<Operation> children = {
      {"task", "D1", "create", {}, R"({"title":"d","list_uuid":"L4"})", g.ts()},
      {"section", "SC", "create", {}, R"({"list_uuid":"L4"})", g.ts()},
      {"task", "K1", "update", "move", R"({"list_uuid":"L4","position":1})", g.ts()},
      {"task", "ST", "create", {}, R"({"title":"s","list_uuid":"L1","parent_uuid":"PT"})", g.ts()},
      {"task", "K2", "update", "move_into", R"({"parent_uuid":"PT","position":1})", g.ts()},
      {"event", "EV", "create", {}, R"({"calendar_uuid":"CAL","title":"e"})", g.ts()},
      {"event", "EV2", "update", "calendar_uuid", R"("CAL")", g.ts()},
      {"saved_page", "SPG", "create", {}, R"({"reading_list_uuid":"RL","url":"u"})", g.ts()},
  };
  // Crossing moves: each device puts one of two rows under the other.
  const std::array<std::array<Operation, 3>, 2> crossing = {{
      {{{"list", "L1", "update", "parent_uuid", R"("L2")", g.ts()},
        {"note_page", "P1", "update", "parent_uuid", R"("P2")", g.ts()},
        {"project_item", "I1", "update", "move", R"({"parent_uuid":"I3"})", g.ts()}}},
      {{{"list", "L2", "update", "parent_uuid", R"("L1")", g.ts()},
        {"note_page", "P2", "update", "parent_uuid", R"("P1")", g.ts()},
        {"project_item", "I3", "update", "move", R"({"parent_uuid":"I1"})", g.ts()}}},
  }};
  auto merge = [](std::vector<Operation>& into, const auto& more) {
    into.insert(into.end(), more.begin(), more.end());
    std::stable_sort(into.begin(), into.end(), [](const Operation& a, const Operation& b) { return a.ts < b.ts; });
  };
  merge(devices[0], deletes);
  merge(devices[0], crossing[0]);
  merge(devices[1], children);
  merge(devices[1], crossing[1]);
  return devices;
}

// A random interleaving of the two devices' operations, each device's order kept.
std::vector<Operation> interleave(const std::array<std::vector<Operation>, 2>& devices, std::mt19937& rng) {
  std::vector<int> from(devices[0].size(), 0);
  from.resize(devices[0].size() + devices[1].size(), 1);
  std::shuffle(from.begin(), from.end(), rng);
  std::vector<Operation> out;
  std::array<std::size_t, 2> next{0, 0};
  for (int d : from) out.push_back(devices[d][next[d]++]);
  return out;
}

// The live rows of the covered tables, by uuid rather than local id.
std::string live_rows(ApplyDb& db) {
  std::string out;
  for (const char* sql : {
           "SELECT group_concat(r, ';') FROM (SELECT p.uuid || '/' || t.uuid || '=' || pt.uuid || '@' || pt.updated_at "
           "AS r FROM note_page_tags pt JOIN note_pages p ON p.id = pt.page_id JOIN note_tags t ON t.id = pt.tag_id "
           "WHERE pt.deleted_at IS NULL ORDER BY r)",
           "SELECT group_concat(r, ';') FROM (SELECT e.entity_kind || '/' || e.entity_uuid || '/' || t.uuid || '=' || "
           "e.uuid || '@' || e.updated_at AS r FROM entity_tags e JOIN note_tags t ON t.id = e.tag_id "
           "WHERE e.deleted_at IS NULL ORDER BY r)",
           "SELECT group_concat(r, ';') FROM (SELECT a.uuid || '>' || b.uuid || '=' || l.uuid || '@' || l.updated_at "
           "AS r FROM project_links l JOIN project_items a ON a.id = l.pred_id JOIN project_items b ON b.id = "
           "l.succ_id WHERE l.deleted_at IS NULL ORDER BY r)",
           "SELECT group_concat(r, ';') FROM (SELECT t.uuid || ' in ' || l.uuid || ' under ' || "
           "COALESCE(p.uuid, '-') || ' at ' || t.position || ' @' || t.updated_at AS r FROM tasks t JOIN lists l ON "
           "l.id = t.list_id LEFT JOIN tasks p ON p.id = t.parent_id WHERE t.deleted_at IS NULL ORDER BY r)",
           "SELECT name || ' at ' || position || ' @' || updated_at FROM vaults",
           "SELECT group_concat(r, ';') FROM (SELECT b.uuid || '=' || hex(b.ciphertext) || ' in ' || v.uuid || ' @' || "
           "b.updated_at || ' gone ' || COALESCE(b.deleted_at, '-') AS r FROM vault_blobs b JOIN vaults v ON "
           "v.id = b.vault_id ORDER BY r)",
           "SELECT group_concat(r, ';') FROM (SELECT t.uuid || ' ' || t.title || ' ' || COALESCE(s.uuid, '-') || ' ' "
           "|| COALESCE(t.deleted_at, 'live') || ' @' || t.updated_at AS r FROM tasks t LEFT JOIN sections s ON s.id = "
           "t.section_id ORDER BY r)",
           "SELECT group_concat(r, ';') FROM (SELECT uuid || ' ' || name || ' ' || COALESCE(deleted_at, 'live') AS r "
           "FROM sections ORDER BY r)",
           "SELECT group_concat(r, ';') FROM (SELECT e.uuid || ' ' || e.title || ' in ' || c.uuid || ' ' || "
           "COALESCE(e.deleted_at, 'live') AS r FROM events e JOIN calendars c ON c.id = e.calendar_id ORDER BY r)",
           "SELECT group_concat(r, ';') FROM (SELECT uuid || ' ' || url || ' ' || COALESCE(deleted_at, 'live') AS r "
           "FROM saved_pages ORDER BY r)",
       }) {
    const SqlValue v = db.cell(sql);
    out += (v.text() ? *v.text() : std::string("(none)")) + "\n";
  }
  return out;
}

// The trees as the readers give them: the list tree with its counts, the
// note tree and the item outline, by uuid.
std::string trees(ApplyDb& db) {
  auto& conn = db.raw();
  std::string out;
  const auto lists = calyra_core::models::list::list_lists(conn);
  const auto counts = calyra_core::models::list::task_counts(conn);
  const auto pages = calyra_core::models::note_page::list(conn);
  const SqlValue project = db.cell("SELECT id FROM projects WHERE uuid = 'PR'");
  const auto items = calyra_core::models::project_item::list_items(conn, project.integer() ? *project.integer() : 0);
  if (!lists || !counts || !pages || !items) return "a reader failed";
  std::map<std::int64_t, std::string> list_uuid, page_uuid, item_uuid;
  for (const auto& l : *lists) list_uuid[l.id] = l.uuid;
  for (const auto& p : *pages) page_uuid[p.id] = p.uuid;
  for (const auto& i : *items) item_uuid[i.id] = i.uuid;
  auto parent = [](const std::map<std::int64_t, std::string>& uuids, std::optional<std::int64_t> id) {
    if (!id) return std::string("top");
    auto it = uuids.find(*id);
    return it == uuids.end() ? "#" + std::to_string(*id) : it->second;
  };
  std::map<std::string, std::string> lines;
  for (const auto& l : *lists) {
    if (l.id == 1) continue;  // the seeded inbox: its uuid is each database's own
    const auto c = counts->find(l.id);
    lines["list " + l.uuid] = parent(list_uuid, l.parent_id) + " " +
                              (c == counts->end() ? "-" : std::to_string(c->second.first) + "/" +
                                                             std::to_string(c->second.second));
  }
  for (const auto& p : *pages) lines["page " + p.uuid] = parent(page_uuid, p.parent_id);
  for (const auto& i : *items) lines["item " + i.uuid] = parent(item_uuid, i.parent_id);
  for (const auto& [k, v] : lines) out += k + " " + v + "\n";
  return out;
}

std::string apply_all(ApplyDb& db, const std::vector<Operation>& ops) {
  for (const Operation& o : ops) {
    auto r = apply_remote_operation(db.conn(), o.type, o.uuid, o.op, o.field, o.value, o.ts);
    if (!r) return o.type + " " + o.uuid + ": " + r.error().display();
    if (*r != OpOutcome::Applied) return o.type + " " + o.uuid + ": not applied";
  }
  return "ok";
}

// apply_all, each operation then recorded in the history as the pull does:
// a link's key is settled from the removals the history holds.
std::string apply_and_record(ApplyDb& db, const std::vector<Operation>& ops) {
  for (const Operation& o : ops) {
    if (std::string done = apply_all(db, {o}); done != "ok") return done;
    auto recorded = calyra_core::history::record_remote_history(db.raw(), o.type, o.uuid, o.op, o.field, o.value,
                                                                o.ts, "other", std::nullopt);
    if (!recorded) return o.type + " " + o.uuid + ": " + recorded.error().display();
  }
  return "ok";
}

TEST(Convergence, TwoOrdersOfTheSameOperationsLeaveTheSameLiveRows) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Generator g(seed);
    const auto devices = device_operations(g);
    ApplyDb first, second;
    for (ApplyDb* db : {&first, &second}) ASSERT_EQ(apply_and_record(*db, base_operations()), "ok");
    ASSERT_EQ(apply_and_record(first, interleave(devices, g.rng())), "ok");
    ASSERT_EQ(apply_and_record(second, interleave(devices, g.rng())), "ok");
    const std::string rows = live_rows(first);
    EXPECT_EQ(live_rows(second), rows);
    const std::string read = trees(first);
    EXPECT_EQ(trees(second), read);
    // The crossing moves left loops, broken at the smaller uuid on both.
    EXPECT_NE(read.find("list L1 top"), std::string::npos) << read;
    EXPECT_NE(read.find("list L2 L1"), std::string::npos) << read;
    EXPECT_NE(read.find("page P1 top"), std::string::npos) << read;
    EXPECT_NE(read.find("item I1 top"), std::string::npos) << read;
    // Nothing survives under the deleted parents.
    EXPECT_EQ(first.count("SELECT COUNT(*) FROM tasks WHERE uuid IN ('D1', 'K1', 'ST', 'K2') AND deleted_at IS NULL"),
              0);
    EXPECT_EQ(first.count("SELECT COUNT(*) FROM events WHERE deleted_at IS NULL AND uuid IN ('EV', 'EV2')"), 0);
    // One live link per key at most, and never one created before the key's
    // tombstone.
    EXPECT_EQ(first.count("SELECT COUNT(*) FROM (SELECT 1 FROM note_page_tags WHERE deleted_at IS NULL "
                          "GROUP BY page_id, tag_id HAVING COUNT(*) > 1)"),
              0);
    EXPECT_EQ(first.count("SELECT COUNT(*) FROM entity_tags WHERE deleted_at IS NULL AND entity_uuid = 'M1' AND "
                          "entity_kind = 'task' AND tag_id = (SELECT id FROM note_tags WHERE uuid = 'T1') AND "
                          "updated_at <= '2024-06-01 12:00:30.000'"),
              0);
  }
}

// Two devices move two tasks under each other while offline; once both
// moves arrive, in either order, both databases hold a loop of parent links.
// Every walk of the tree breaks it at the task with the smaller uuid (T4):
// T4 reads at the top of its list with T5 and T5's child below it, deleting
// or completing T5 leaves T4 alone, and either task can be moved out.
class CrossingTaskMoves : public ::testing::Test {
 protected:
  static constexpr const char* kT = "2024-06-01 08:00:00.000";
  static const std::vector<Operation>& crossing() {
    static const std::vector<Operation> moves = {
        {"task", "T4", "update", "move_into", R"({"parent_uuid":"T5","position":1000})", "2024-06-01 09:00:00.000"},
        {"task", "T5", "update", "move_into", R"({"parent_uuid":"T4","position":1000})", "2024-06-01 09:00:00.001"},
    };
    return moves;
  }
  // A database after both moves, `order` naming which arrives first.
  static void looped(ApplyDb& db, bool t4_first) {
    const std::vector<Operation> base = {
        {"list", "L1", "create", {}, R"({"name":"One"})", kT},
        {"task", "T4", "create", {}, R"({"title":"four","list_uuid":"L1"})", kT},
        {"task", "T5", "create", {}, R"({"title":"five","list_uuid":"L1"})", kT},
        {"task", "T6", "create", {}, R"({"title":"six","list_uuid":"L1","parent_uuid":"T5"})", kT},
    };
    ASSERT_EQ(apply_all(db, base), "ok");
    std::vector<Operation> moves = crossing();
    if (!t4_first) std::swap(moves[0], moves[1]);
    ASSERT_EQ(apply_all(db, moves), "ok");
    ASSERT_EQ(db.count("SELECT COUNT(*) FROM tasks a JOIN tasks b ON a.parent_id = b.id AND b.parent_id = a.id"), 2);
  }
  static std::int64_t id_of(ApplyDb& db, const char* uuid) {
    return calyra_core::models::task::get_task_by_uuid(db.raw(), uuid).value().id;
  }
  // "uuid>parent" of each live task of the list as the reader gives it.
  static std::string read(ApplyDb& db) {
    const auto tasks = calyra_core::models::task::list_tasks(db.raw(), id_of_list(db));
    if (!tasks) return "the reader failed";
    std::map<std::int64_t, std::string> uuid;
    for (const auto& t : *tasks) uuid[t.id] = t.uuid;
    std::map<std::string, std::string> lines;
    for (const auto& t : *tasks) lines[t.uuid] = t.parent_id ? uuid.count(*t.parent_id) ? uuid[*t.parent_id] : "?" : "top";
    std::string out;
    for (const auto& [k, v] : lines) out += k + ">" + v + " ";
    return out;
  }
  static std::int64_t id_of_list(ApplyDb& db) { return *db.cell("SELECT id FROM lists WHERE uuid = 'L1'").integer(); }
  static std::string live(ApplyDb& db) {
    const SqlValue v = db.cell(
        "SELECT group_concat(uuid, ',') FROM (SELECT uuid FROM tasks WHERE deleted_at IS NULL "
        "AND list_id = (SELECT id FROM lists WHERE uuid = 'L1') ORDER BY uuid)");
    return v.text() ? *v.text() : "";
  }
};

TEST_F(CrossingTaskMoves, BothArrivalOrdersReadTheSameTree) {
  for (bool t4_first : {true, false}) {
    SCOPED_TRACE(t4_first ? "T4's move first" : "T5's move first");
    ApplyDb db;
    looped(db, t4_first);
    EXPECT_EQ(read(db), "T4>top T5>T4 T6>T5 ");
    EXPECT_TRUE(calyra_core::models::task::has_live_subtasks(db.raw(), id_of(db, "T4")).value());
    // T5's subtasks as read: T6 only, never T4 above it.
    EXPECT_TRUE(calyra_core::models::task::has_live_subtasks(db.raw(), id_of(db, "T5")).value());
    calyra_core::models::task::set_completed_cascade(db.raw(), id_of(db, "T5"), true, "2024-06-02", kOpTime).value();
    EXPECT_EQ(db.cell("SELECT group_concat(uuid || completed, ',') FROM (SELECT uuid, completed FROM tasks "
                      "WHERE uuid IN ('T4', 'T5', 'T6') ORDER BY uuid)"),
              SqlValue("T40,T51,T61"));
  }
}

TEST_F(CrossingTaskMoves, ADeleteOfTheLowerTaskLeavesTheHeadOnBothDevices) {
  // Deleted here by the user, and there by the pulled delete.
  ApplyDb here, there;
  looped(here, true);
  looped(there, false);
  calyra_core::models::task::delete_task(here.raw(), id_of(here, "T5"), kOpTime).value();
  ASSERT_EQ(apply_all(there, {{"task", "T5", "delete", {}, {}, "2024-06-01 10:00:00.000"}}), "ok");
  EXPECT_EQ(live(here), "T4");
  EXPECT_EQ(live(there), "T4");
  // The head's delete takes the whole loop and what hangs below it.
  ApplyDb again;
  looped(again, true);
  ASSERT_EQ(apply_all(again, {{"task", "T4", "delete", {}, {}, "2024-06-01 10:00:00.000"}}), "ok");
  EXPECT_EQ(live(again), "");
}

TEST_F(CrossingTaskMoves, EitherTaskMovesOutOfTheLoop) {
  using calyra_core::models::task::move_task_into;
  for (bool t4_first : {true, false}) {
    SCOPED_TRACE(t4_first ? "T4's move first" : "T5's move first");
    ApplyDb out_t5, out_t4, under_t4;
    looped(out_t5, t4_first);
    looped(out_t4, t4_first);
    looped(under_t4, t4_first);
    move_task_into(out_t5.raw(), id_of(out_t5, "T5"), std::nullopt, 5000, kOpTime).value();
    EXPECT_EQ(read(out_t5), "T4>T5 T5>top T6>T5 ");
    move_task_into(out_t4.raw(), id_of(out_t4, "T4"), std::nullopt, 5000, kOpTime).value();
    EXPECT_EQ(read(out_t4), "T4>top T5>T4 T6>T5 ");
    EXPECT_EQ(out_t4.count("SELECT COUNT(*) FROM tasks WHERE uuid = 'T4' AND parent_id IS NULL"), 1);
    // T4 under T6 would close a loop through T5 as read, and is refused;
    // T5 under T4, where it already reads, is not.
    EXPECT_FALSE(move_task_into(under_t4.raw(), id_of(under_t4, "T4"), id_of(under_t4, "T6"), 1000, kOpTime));
    move_task_into(under_t4.raw(), id_of(under_t4, "T5"), id_of(under_t4, "T4"), 1000, kOpTime).value();
    EXPECT_EQ(read(under_t4), "T4>top T5>T4 T6>T5 ");
  }
}

}  // namespace
}  // namespace calyra_sync_engine
