// Links on a natural key (page tags, entity tags, project links) end with the
// same live link on every device, whatever order the devices' creates and
// removals of the key's links arrive in: the smallest uuid among the links
// created after the key's newest removal. The links that are not live end at
// the same times everywhere too, also where the key's page, tag or item is
// deleted meanwhile. Each case runs for every family,
// delivered as the pull does (with the history) in every order of its
// devices' operations, each device's own order kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/apply_fixture.h"
#include "support/remote_ops.h"

namespace calyra_sync_engine {
namespace {

using namespace testing;
// Ahead of the engine's own operation record.
using testing::create;
using testing::deletion;
using testing::Op;
using testing::update;

// The rows every case starts from: a page and a tag, two items of a project.
std::vector<Op> key_parents() {
  return {create("note_page", "P", R"({"title":"p"})"), create("note_tag", "G", R"({"name":"g"})"),
          create("project", "PR", R"({"name":"pr"})"),
          create("project_item", "I1", R"({"project_uuid":"PR","name":"i1"})"),
          create("project_item", "I2", R"({"project_uuid":"PR","name":"i2"})")};
}

// Every link of a family's table: its uuid, its end (or "live") and its
// update time, the day left out.
#define ALL_LINKS(table)                                                                                          \
  "SELECT group_concat(uuid || ' ' || COALESCE(substr(deleted_at, 12), 'live') || ' @' || substr(updated_at, 12), " \
  "' | ') FROM (SELECT uuid, deleted_at, updated_at FROM " table " ORDER BY uuid)"

struct KeyFamily {
  const char* type;
  // A create's value: every link of a case has this one key.
  const char* key;
  // The live links of the key, with their update times.
  const char* live;
  // Every link of the key, live or not (ALL_LINKS).
  const char* all;
  // The operation that deletes one of the key's parents (page, tag, item).
  const char* parent_type;
  const char* parent_uuid;
};

const KeyFamily kKeyFamilies[] = {
    {"note_page_tag", R"({"page_uuid":"P","tag_uuid":"G"})",
     "SELECT group_concat(uuid || ' @' || updated_at, ' | ') FROM (SELECT uuid, updated_at FROM note_page_tags "
     "WHERE deleted_at IS NULL ORDER BY uuid)",
     ALL_LINKS("note_page_tags"), "note_page", "P"},
    {"entity_tag", R"({"entity_kind":"task","entity_uuid":"T","tag_uuid":"G"})",
     "SELECT group_concat(uuid || ' @' || updated_at, ' | ') FROM (SELECT uuid, updated_at FROM entity_tags "
     "WHERE deleted_at IS NULL ORDER BY uuid)",
     ALL_LINKS("entity_tags"), "note_tag", "G"},
    {"project_link", R"({"pred_uuid":"I1","succ_uuid":"I2"})",
     "SELECT group_concat(uuid || ' @' || updated_at, ' | ') FROM (SELECT uuid, updated_at FROM project_links "
     "WHERE deleted_at IS NULL ORDER BY uuid)",
     ALL_LINKS("project_links"), "project_item", "I2"},
};

// One device's operations on the key, as a family's operations.
struct KeyStep {
  // DropParent deletes the family's parent row (its uuid is unused).
  enum Kind { Create, Remove, DropParent } kind;
  const char* uuid;
  int ms;
};

struct KeyCase {
  const char* name;
  // Links of the key every device holds first, made at kT0.
  std::vector<const char*> held;
  std::vector<std::vector<KeyStep>> devices;
  // The live link and its update time; nullptr for none.
  const char* expected;
  // Every link of the key: uuid, end or "live", update time.
  const char* rows;
};

const std::vector<KeyCase>& key_cases() {
  static const std::vector<KeyCase> all = {
      {"a link removed while another device adds the key later: the added link",
       {"K5"},
       {{{KeyStep::Remove, "K5", 0}}, {{KeyStep::Create, "K9", 500}}},
       "K9 @2024-05-01 10:00:01.500",
       "K5 10:00:01.000 @10:00:01.000 | K9 live @10:00:01.500"},
      {"a link removed after another device added the key: none",
       {"K5"},
       {{{KeyStep::Remove, "K5", 500}}, {{KeyStep::Create, "K9", 0}}},
       nullptr,
       "K5 10:00:01.500 @10:00:01.500 | K9 10:00:01.500 @10:00:01.500"},
      {"a link removed while two devices add the key later: the smaller uuid",
       {"K5"},
       {{{KeyStep::Remove, "K5", 0}}, {{KeyStep::Create, "K9", 500}}, {{KeyStep::Create, "K7", 600}}},
       "K7 @2024-05-01 10:00:01.600",
       "K5 10:00:01.000 @10:00:01.000 | K7 live @10:00:01.600 | K9 10:00:01.600 @10:00:01.600"},
      {"three devices making one link: the smaller uuid",
       {},
       {{{KeyStep::Create, "K7", 0}}, {{KeyStep::Create, "K3", 100}}, {{KeyStep::Create, "K5", 200}}},
       "K3 @2024-05-01 10:00:01.100",
       "K3 live @10:00:01.100 | K5 10:00:01.200 @10:00:01.200 | K7 10:00:01.100 @10:00:01.100"},
      {"a removal before the create of its link arrives still counts",
       {},
       {{{KeyStep::Create, "K5", 0}, {KeyStep::Create, "K8", 50}}, {{KeyStep::Remove, "K5", 100}},
        {{KeyStep::Create, "K9", 150}, {KeyStep::Create, "K6", 60}}},
       "K9 @2024-05-01 10:00:01.150",
       "K5 10:00:01.100 @10:00:01.100 | K6 10:00:01.150 @10:00:01.150 | K8 10:00:01.150 @10:00:01.150 | K9 live "
       "@10:00:01.150"},
      {"a removal stamped before its link's create removes the key from that create on",
       {},
       {{{KeyStep::Create, "K5", 500}, {KeyStep::Remove, "K5", 100}}, {{KeyStep::Create, "K9", 300}}},
       nullptr,
       "K5 10:00:01.500 @10:00:01.500 | K9 10:00:01.500 @10:00:01.500"},
      {"a link made again on the removing device and added elsewhere: the smaller uuid",
       {"K5"},
       {{{KeyStep::Remove, "K5", 0}, {KeyStep::Create, "K8", 400}}, {{KeyStep::Create, "K2", 200}}},
       "K2 @2024-05-01 10:00:01.200",
       "K2 live @10:00:01.200 | K5 10:00:01.000 @10:00:01.000 | K8 10:00:01.400 @10:00:01.400"},
      {"a link made while another device deletes the key's parent: every link ends with the parent",
       {"K5"},
       {{{KeyStep::Create, "K3", 200}}, {{KeyStep::DropParent, "", 100}}},
       nullptr,
       "K3 10:00:01.100 @10:00:01.200 | K5 10:00:01.100 @10:00:01.100"},
      {"a link removed and made again while another device deletes the key's parent later",
       {"K5"},
       {{{KeyStep::Remove, "K5", 300}, {KeyStep::Create, "K9", 400}}, {{KeyStep::DropParent, "", 600}}},
       nullptr,
       "K5 10:00:01.300 @10:00:01.300 | K9 10:00:01.600 @10:00:01.600"},
      {"a link removed after the key's parent was deleted elsewhere ends with the parent",
       {"K5"},
       {{{KeyStep::Remove, "K5", 300}}, {{KeyStep::DropParent, "", 100}}},
       nullptr,
       "K5 10:00:01.100 @10:00:01.100"},
  };
  return all;
}

Op key_op(const KeyFamily& f, const KeyStep& s) {
  const std::string ts = fmt_ts(s.ms);
  switch (s.kind) {
    case KeyStep::Create:
      return create(f.type, s.uuid, f.key, ts);
    case KeyStep::Remove:
      return deletion(f.type, s.uuid, ts);
    case KeyStep::DropParent:
      break;
  }
  return deletion(f.parent_type, f.parent_uuid, ts);
}

// Every interleaving of the devices' operations that keeps each device's order.
std::vector<std::vector<Op>> key_interleavings(const KeyFamily& f, const std::vector<std::vector<KeyStep>>& devices) {
  std::vector<int> from;
  for (std::size_t d = 0; d < devices.size(); ++d) from.insert(from.end(), devices[d].size(), static_cast<int>(d));
  std::vector<std::vector<Op>> out;
  do {
    std::vector<std::size_t> next(devices.size(), 0);
    std::vector<Op> ops;
    for (int d : from) ops.push_back(key_op(f, devices[d][next[d]++]));
    out.push_back(std::move(ops));
  } while (std::next_permutation(from.begin(), from.end()));
  return out;
}

TEST(LinkKey, EveryArrivalOrderKeepsTheSameLiveLink) {
  for (const KeyFamily& f : kKeyFamilies) {
    for (const KeyCase& c : key_cases()) {
      SCOPED_TRACE(std::string(f.type) + ": " + c.name);
      std::vector<Op> base = key_parents();
      for (const char* uuid : c.held) base.push_back(create(f.type, uuid, f.key));
      auto db = std::make_unique<ApplyDb>();
      ASSERT_EQ(deliver_as_pulled(*db, base), "ok");
      const auto orders = key_interleavings(f, c.devices);
      for (std::size_t n = 0; n < orders.size(); ++n) {
        SCOPED_TRACE("order " + std::to_string(n));
        // Each order starts from the same rows: a migrated database per
        // order took most of the test's time.
        db->exec("SAVEPOINT arrival");
        ASSERT_EQ(deliver_as_pulled(*db, orders[n]), "ok");
        EXPECT_EQ(db->cell(f.live), c.expected ? SqlValue(c.expected) : SqlValue());
        EXPECT_EQ(db->cell(f.all), SqlValue(c.rows));
        db->exec("ROLLBACK TO arrival");
        db->exec("RELEASE arrival");
      }
    }
  }
}

// A project link that lost its key keeps the lag set on it meanwhile, and
// its time, when a removal makes it the live link.
TEST(LinkKey, ALinkThatBecomesLiveKeepsItsLaterLag) {
  const KeyFamily& f = kKeyFamilies[2];
  std::vector<Op> base = key_parents();
  base.push_back(create(f.type, "K5", f.key));
  const std::vector<Op> a = {deletion(f.type, "K5", fmt_ts(0))};
  const std::vector<Op> b = {create(f.type, "K9", f.key, fmt_ts(500)),
                             update(f.type, "K9", "lag_days", "4", fmt_ts(600))};
  for (bool a_first : {true, false}) {
    SCOPED_TRACE(a_first ? "removal first" : "add first");
    auto db = std::make_unique<ApplyDb>();
    ASSERT_EQ(deliver_as_pulled(*db, base), "ok");
    ASSERT_EQ(deliver_as_pulled(*db, a_first ? a : b), "ok");
    ASSERT_EQ(deliver_as_pulled(*db, a_first ? b : a), "ok");
    EXPECT_EQ(db->row("SELECT uuid, lag_days, updated_at, created_at FROM project_links WHERE deleted_at IS NULL"),
              (SqlRow{SqlValue("K9"), SqlValue(4), SqlValue("2024-05-01 10:00:01.600"),
                      SqlValue("2024-05-01 10:00:01.500")}));
  }
}

#undef ALL_LINKS

}  // namespace
}  // namespace calyra_sync_engine
