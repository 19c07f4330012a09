// Order independence: two fresh databases that receive the same operations
// in different orders end with the same live rows. Covered: the link
// families that settle their natural key (page tags, entity tags, project
// links), task moves, and vaults: settings and blob contents under
// last-writer-wins, and a blob its sealer deletes and seals again. (Updates
// of two different fields of one row do not converge under the row's one
// update time, in any family, so each row takes one kind of update.)
//
// The operations are those two devices make concurrently: per link key a
// create from each device, with random uuids and timestamps around an older
// tombstone of the key that both databases already hold; per task a few
// moves from each device. Each device's own operations keep their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "calyra_sync_engine/dispatcher.h"
#include "support/apply_fixture.h"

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
       }) {
    const SqlValue v = db.cell(sql);
    out += (v.text() ? *v.text() : std::string("(none)")) + "\n";
  }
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

TEST(Convergence, TwoOrdersOfTheSameOperationsLeaveTheSameLiveRows) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Generator g(seed);
    const auto devices = device_operations(g);
    ApplyDb first, second;
    for (ApplyDb* db : {&first, &second}) ASSERT_EQ(apply_all(*db, base_operations()), "ok");
    ASSERT_EQ(apply_all(first, interleave(devices, g.rng())), "ok");
    ASSERT_EQ(apply_all(second, interleave(devices, g.rng())), "ok");
    const std::string rows = live_rows(first);
    EXPECT_EQ(live_rows(second), rows);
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

}  // namespace
}  // namespace calyra_sync_engine
