// Two devices of one user edit lists, tasks, sections, note pages, blocks,
// tags, reading lists and saved pages through the mutations, in seeded
// random order, and exchange their operations with the stand-in server by
// the real push and pull, some pulls going again over operations already
// applied (a rewound cursor, an epoch reset). After a last full exchange
// both databases must hold the same synced rows, and every edited field the
// value of its latest edit, wherever that was made.
//
// What the generator keeps away from, because the conflict rules settle it
// per device and not per row:
// - two different fields of one row edited on both sides: the row's single
//   update time lets the later edit of one field shut out the earlier edit of
//   the other on one device only, so every row is given one editable field;
// - children of a row that the other device may delete (tasks or sections in
//   a list, pages or blocks under a page, saved pages in a reading list):
//   the delete cascades only over the children the deleting device knew of,
//   so children go only under rows that are never deleted, and rows that
//   may be deleted get none;
// - subtasks: a completion cascade stamps the descendants with the wall
//   clock on the completing device and with the operation's time elsewhere;
// - the content and times of deleted rows: a delete blanks what it finds
//   while a later edit still writes into the tombstone, so for a deleted row
//   only its being deleted is compared;
// - list positions: a list's create carries none, each device places it
//   after the siblings it has.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "calyra_app_shared/mutations/list.h"
#include "calyra_app_shared/mutations/note_block.h"
#include "calyra_app_shared/mutations/note_page.h"
#include "calyra_app_shared/mutations/note_tag.h"
#include "calyra_app_shared/mutations/reading_list.h"
#include "calyra_app_shared/mutations/section.h"
#include "calyra_app_shared/mutations/task.h"
#include "calyra_app_shared/sync_engine/pull.h"
#include "calyra_app_shared/sync_engine/push.h"
#include "calyra_core/sync/sync_state.h"
#include "support/stand_in_server.h"
#include "support/sync_test.h"

namespace calyra_app_shared::sync_engine {
namespace {

using calyra_core::sql::Connection;
using calyra_core::sql::Row;
namespace m = calyra_app_shared::mutations;

constexpr int kPageSize = 3;  // so that a pull walks several pages
constexpr int kSteps = 72;

// The synced columns of a live row of each table (alias r), as one text.
struct SyncedTable {
  std::string_view name;
  const char* live;
};

constexpr SyncedTable kTables[] = {
    {"lists", "quote(r.name) || ' ' || r.kind || ' ' || quote((SELECT p.uuid FROM lists p WHERE p.id = r.parent_id))"},
    {"tasks",
     "quote(r.title) || ' ' || quote(r.notes) || ' ' || r.completed || ' ' || quote(r.completed_at) || ' ' || "
     "r.position || ' ' || quote(r.due_date) || ' ' || quote(r.archived_at) || ' ' || quote(r.recurrence) || ' ' || "
     "r.auto_completed || ' ' || (SELECT l.uuid FROM lists l WHERE l.id = r.list_id) || ' ' || "
     "quote((SELECT s.uuid FROM sections s WHERE s.id = r.section_id)) || ' ' || "
     "quote((SELECT p.uuid FROM tasks p WHERE p.id = r.parent_id))"},
    {"sections",
     "quote(r.name) || ' ' || r.position || ' ' || quote(r.archived_at) || ' ' || "
     "(SELECT l.uuid FROM lists l WHERE l.id = r.list_id)"},
    {"note_pages",
     "quote(r.title) || ' ' || quote(r.icon) || ' ' || r.favorite || ' ' || r.position || ' ' || r.kind || ' ' || "
     "quote((SELECT p.uuid FROM note_pages p WHERE p.id = r.parent_id))"},
    {"note_blocks",
     "quote(r.block_type) || ' ' || quote(r.content) || ' ' || quote(r.plain_text) || ' ' || r.position || ' ' || "
     "(SELECT p.uuid FROM note_pages p WHERE p.id = r.page_id)"},
    {"note_tags", "quote(r.name) || ' ' || quote(r.color) || ' ' || r.position"},
    {"reading_lists", "quote(r.name) || ' ' || r.position"},
    {"saved_pages",
     "quote(r.url) || ' ' || quote(r.title) || ' ' || r.completed || ' ' || quote(r.completed_at) || ' ' || "
     "quote(r.archived_at) || ' ' || (SELECT l.uuid FROM reading_lists l WHERE l.id = r.reading_list_id)"},
};

// Every row of `table` in uuid order, a deleted one as its uuid and
// "deleted". The inbox (id 1) is left out: each database seeds its own.
std::vector<std::string> synced_rows(const Connection& conn, const SyncedTable& table) {
  const std::string sql = fmt::format(
      "SELECT r.uuid || ' ' || CASE WHEN r.deleted_at IS NULL THEN {} ELSE 'deleted' END FROM {} r{} "
      "ORDER BY r.uuid",
      table.live, table.name, table.name == "lists" ? " WHERE r.id != 1" : "");
  auto rows = conn.query_map(sql, {}, [](const Row& r) { return r.get<std::string>(0); });
  EXPECT_TRUE(rows) << rows.error().display();
  return rows.value_or(std::vector<std::string>{});
}

// The operation clock stamps a local operation just after the last logged
// one when the wall clock is behind it. A synced log row stamped with the
// test's own time, written before each mutation, thus gives the operations
// of both devices times that follow the order of the run, 10 ms apart and
// never equal, whatever the wall clock does. (What a model stamps with the
// wall clock itself then reads as older than every operation; the rows the
// generator compares are all stamped by their operations.)
class Clock {
 public:
  void stamp(const Connection& conn) {
    const std::int64_t ms = ++tick_ * 10;
    const std::string ts =
        fmt::format("2099-01-01 {:02}:{:02}:{:02}.{:03}", ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
    auto written = conn.execute(
        "INSERT INTO sync_log (entity_type, entity_uuid, operation, timestamp, synced) "
        "VALUES ('task', 'clock', 'update', ?1, 1)",
        {ts});
    ASSERT_TRUE(written) << written.error().display();
  }

 private:
  std::int64_t tick_ = 0;
};

// The one field a row may be edited on, as the SQL that reads it.
struct Edit {
  const char* column;
};
constexpr Edit kName{"name"};
constexpr Edit kTitle{"title"};
constexpr Edit kNotes{"notes"};
constexpr Edit kCompletion{"completed"};
constexpr Edit kMove{"(SELECT l.uuid FROM lists l WHERE l.id = list_id)"};
constexpr Edit kArchive{"archived_at IS NOT NULL"};
constexpr Edit kFavorite{"favorite"};
constexpr Edit kShelf{"(SELECT l.uuid FROM reading_lists l WHERE l.id = reading_list_id)"};
constexpr Edit kDue{"COALESCE(due_date, '-')"};
constexpr Edit kIcon{"COALESCE(icon, '-')"};
constexpr Edit kParent{"COALESCE((SELECT p.uuid FROM note_pages p WHERE p.id = parent_id), '-')"};
constexpr Edit kBlock{"content || ' ' || plain_text || ' ' || position"};
constexpr Edit kTag{"name || ' ' || COALESCE(color, '-')"};

// What the run expects of a row that the mutations touch: the value its
// field took at its latest edit, or that it is deleted.
struct Expected {
  std::string_view table;
  Edit edit;
  std::string value;
  bool deleted = false;
};

class SyncConvergenceTest : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  struct Device {
    std::optional<api::ApiClient> api;
    SharedDbSlot slot = make_db_slot();
  };

  // One server for every seed, each seed with an account of its own.
  static void SetUpTestSuite() { server = std::make_unique<testing::StandInServer>(kPageSize); }
  static void TearDownTestSuite() { server.reset(); }

  void SetUp() override {
    ASSERT_TRUE(server->running());
    const std::string email = fmt::format("converge-{}@example.com", GetParam());
    for (auto& d : devices) {
      d.api = server->signed_in_client(email);
      ASSERT_TRUE(d.api);
      lock_db(*d.slot).set_database(testing::memory_db(d.api->tokens()->user_id));
    }
  }

  // Runs `body` on the device's connection, under its lock, after a tick.
  template <class F>
  void on(Device& d, F&& body) {
    auto guard = lock_db(*d.slot);
    clock.stamp(*guard.conn());
    body(*guard.conn());
  }

  static std::string uuid_of(const Connection& c, std::string_view table, std::int64_t id) {
    return c.query_row<std::string>(fmt::format("SELECT uuid FROM {} WHERE id = ?1", table), {id}).value_or("");
  }
  static std::int64_t id_of(const Connection& c, std::string_view table, const std::string& uuid) {
    return c.query_row<std::int64_t>(fmt::format("SELECT id FROM {} WHERE uuid = ?1", table), {uuid}).value_or(-1);
  }
  // The row's edited field, or "deleted".
  static std::string field_of(const Connection& c, const Expected& row, const std::string& uuid) {
    auto value = c.query_row<std::string>(
        fmt::format("SELECT CASE WHEN deleted_at IS NULL THEN CAST({} AS TEXT) ELSE 'deleted' END FROM {} "
                    "WHERE uuid = ?1",
                    row.edit.column, row.table),
        {uuid});
    return value.value_or("missing");
  }

  // The device's live rows of `table` that the mutations may touch, in id
  // order: (id, uuid).
  std::vector<std::pair<std::int64_t, std::string>> live(Device& d, std::string_view table) {
    auto rows = lock_db(*d.slot).conn()->query_map(
        fmt::format("SELECT id, uuid FROM {} WHERE deleted_at IS NULL ORDER BY id", table), {},
        [](const Row& r) { return std::pair(r.get<std::int64_t>(0), r.get<std::string>(1)); });
    EXPECT_TRUE(rows) << rows.error().display();
    auto out = rows.value_or(decltype(rows)::value_type{});
    std::erase_if(out, [&](const auto& row) { return !expected.contains(row.second); });
    return out;
  }

  void push(Device& d) {
    auto pushed = sync_push(*d.api, *d.slot);
    ASSERT_TRUE(pushed) << pushed.error().display();
  }
  void pull(Device& d) {
    auto pulled = sync_pull(*d.api, *d.slot);
    ASSERT_FALSE(pulled.error) << pulled.error->display();
  }
  // A pull that goes again over operations this device has applied.
  void pull_again(Device& d, bool epoch_reset) {
    {
      auto guard = lock_db(*d.slot);
      const auto& conn = *guard.conn();
      if (epoch_reset) {
        ASSERT_TRUE(calyra_core::sync::set_sync_state(conn, "sync_epoch", "8"));
      } else {
        const auto cursor = calyra_core::sync::get_last_server_seq(conn).value_or(0);
        ASSERT_TRUE(calyra_core::sync::set_last_server_seq(conn, cursor / 2));
      }
    }
    pull(d);
  }
  void exchange() {
    for (auto& d : devices) push(d);
    for (auto& d : devices) pull(d);
  }

  // The local id of one of the never deleted parents `uuids`.
  std::int64_t fixed(Device& d, std::mt19937& rng, std::string_view table, const std::vector<std::string>& uuids) {
    return id_of(*lock_db(*d.slot).conn(), table, uuids[rng() % uuids.size()]);
  }

  // Starts expecting the new row, its field as the device stored it.
  void created(const Connection& c, std::string_view table, std::int64_t id, Edit edit) {
    const std::string uuid = uuid_of(c, table, id);
    expected[uuid] = Expected{table, edit, ""};
    edited(c, uuid);
  }
  // The row's field as the device stored it is now the latest.
  void edited(const Connection& c, const std::string& uuid) {
    auto& row = expected.at(uuid);
    row.value = field_of(c, row, uuid);
    row.deleted = row.deleted || row.value == "deleted";
  }

  static std::int64_t must(m::MutationResult<std::int64_t> r) {
    EXPECT_TRUE(r) << r.error().display();
    return r.value_or(-1);
  }
  static void must(m::MutationResult<void> r) { EXPECT_TRUE(r) << r.error().display(); }

  // One random mutation on `d`.
  void mutate(Device& d, std::mt19937& rng) {
    const int n = ++names;
    const std::string name = fmt::format("v{}", n);
    const auto fixed_list = [&] { return fixed(d, rng, "lists", fixed_lists); };
    const auto fixed_shelf = [&] { return fixed(d, rng, "reading_lists", fixed_shelves); };
    switch (rng() % 12) {
      case 0:
        on(d, [&](const Connection& c) {
          created(c, "lists", must(m::add_task_list(c, name, std::nullopt, "list")), kName);
        });
        return;
      case 1: {
        const Edit edit = std::array{kTitle, kNotes, kCompletion, kMove, kDue, kArchive}[rng() % 6];
        const auto list = fixed_list();
        on(d, [&](const Connection& c) {
          created(c, "tasks", must(m::add_task(c, list, name, std::nullopt, std::nullopt)), edit);
        });
        return;
      }
      case 2: {
        const Edit edit = rng() % 2 ? kName : kArchive;
        const auto list = fixed_list();
        on(d, [&](const Connection& c) { created(c, "sections", must(m::add_section(c, list, name)), edit); });
        return;
      }
      case 3: {
        const Edit edit = std::array{kTitle, kFavorite, kIcon, kParent}[rng() % 4];
        const std::optional<std::int64_t> parent =
            rng() % 2 ? std::optional(id_of(*lock_db(*d.slot).conn(), "note_pages", fixed_page)) : std::nullopt;
        on(d, [&](const Connection& c) {
          created(c, "note_pages", must(m::add_note_page(c, parent, name, "page", std::nullopt)), edit);
        });
        return;
      }
      case 4: {
        const std::optional<std::string> color = rng() % 2 ? std::optional<std::string>("#a0" + name) : std::nullopt;
        on(d, [&](const Connection& c) { created(c, "note_tags", must(m::add_note_tag(c, name, color)), kTag); });
        return;
      }
      case 5: {
        const auto position = static_cast<std::int64_t>(rng() % 5000);
        on(d, [&](const Connection& c) {
          const auto page = id_of(c, "note_pages", fixed_page);
          created(c, "note_blocks",
                  must(m::add_note_block(c, testing::uuid_n(n), page, "paragraph", R"({"text":")" + name + R"("})",
                                         name, position)),
                  kBlock);
        });
        return;
      }
      case 6:
        on(d, [&](const Connection& c) { created(c, "reading_lists", must(m::add_reading_list(c, name)), kName); });
        return;
      case 7: {
        const Edit edit = std::array{kShelf, kArchive, kCompletion}[rng() % 3];
        const auto shelf = fixed_shelf();
        on(d, [&](const Connection& c) {
          created(c, "saved_pages", must(m::add_saved_page(c, shelf, "https://example.com/" + name, name)), edit);
        });
        return;
      }
      default:
        edit_or_delete(d, rng, name, fixed_list);
    }
  }

  // An edit (three times in four) or a delete of one of the first two live
  // rows of a table, so that edits of both devices meet on the same rows.
  template <class FixedList>
  void edit_or_delete(Device& d, std::mt19937& rng, const std::string& name, FixedList fixed_list) {
    const std::string_view table =
        std::array<std::string_view, 8>{"lists",       "tasks",     "sections",      "note_pages",
                                        "note_blocks", "note_tags", "reading_lists", "saved_pages"}[rng() % 8];
    const auto rows = live(d, table);
    if (rows.empty()) return;
    const auto& [id, uuid] = rows[rng() % std::min<std::size_t>(rows.size(), 2)];
    const bool erase = rng() % 4 == 0;
    const bool flag = rng() % 2 == 0;
    const std::string done_on = fmt::format("2099-02-{:02}", rng() % 28 + 1);
    const auto list = fixed_list();
    const auto shelf = fixed(d, rng, "reading_lists", fixed_shelves);
    const auto position = static_cast<std::int64_t>(rng() % 5000);
    const std::string color_text = "#b0" + name;
    const auto color = flag ? std::optional<std::string_view>(color_text) : std::nullopt;
    const char* field = expected.at(uuid).edit.column;
    const auto is = [&](const Edit& e) { return std::string_view(field) == e.column; };
    on(d, [&](const Connection& c) {
      if (table == "lists") {
        must(erase ? m::delete_task_list(c, id) : m::rename_task_list(c, id, name));
      } else if (table == "tasks") {
        const auto done = flag ? std::optional<std::string_view>(done_on) : std::nullopt;
        must(erase             ? m::delete_task(c, id)
             : is(kTitle)      ? m::set_title(c, id, name)
             : is(kNotes)      ? m::set_notes(c, id, "notes " + name)
             : is(kCompletion) ? m::set_completed(c, id, flag, done)
             : is(kDue)        ? m::set_due_date(c, id, done)
             : is(kArchive)    ? m::set_archived(c, id, flag)
                               : m::move_task(c, id, list));
      } else if (table == "sections") {
        must(erase       ? m::delete_section(c, id)
             : is(kName) ? m::rename_section(c, id, name)
                         : m::set_section_archived(c, id, flag));
      } else if (table == "note_blocks") {
        must(erase ? m::delete_note_block(c, id)
                   : m::update_note_block(c, id, R"({"text":")" + name + R"("})", name, "paragraph", position));
      } else if (table == "reading_lists") {
        must(erase ? m::delete_reading_list(c, id) : m::rename_reading_list(c, id, name));
      } else if (table == "saved_pages") {
        const auto done = flag ? std::optional<std::string>(done_on) : std::nullopt;
        must(erase          ? m::delete_saved_page(c, id)
             : is(kShelf)   ? m::move_saved_page(c, id, shelf)
             : is(kArchive) ? m::set_page_archived(c, id, flag)
                            : m::set_page_completed(c, id, flag, done));
      } else if (table == "note_tags") {
        must(erase ? m::delete_note_tag(c, id) : m::update_note_tag(c, id, name, color));
      } else {
        const auto parent = flag ? std::optional(id_of(c, "note_pages", fixed_page)) : std::nullopt;
        must(erase           ? m::delete_note_page(c, id)
             : is(kTitle)    ? m::set_note_page_title(c, id, name)
             : is(kFavorite) ? m::set_note_page_favorite(c, id, flag)
             : is(kIcon)     ? m::set_note_page_icon(c, id, color)
                             : m::set_note_page_parent(c, id, parent));
      }
      edited(c, uuid);
    });
  }

  static inline std::unique_ptr<testing::StandInServer> server;
  Device devices[2];
  Clock clock;
  std::map<std::string, Expected> expected;  // by uuid, every row the mutations touch
  std::vector<std::string> fixed_lists;      // parents never deleted
  std::vector<std::string> fixed_shelves;
  std::string fixed_page;
  int names = 0;  // numbers the names the mutations give
};

TEST_P(SyncConvergenceTest, TwoDevicesEndWithTheSameRowsAndEveryLatestEdit) {
  std::mt19937 rng(GetParam());
  auto& first = devices[0];
  on(first, [&](const Connection& c) {
    for (const char* name : {"Home", "Work"}) {
      fixed_lists.push_back(uuid_of(c, "lists", must(m::add_task_list(c, name, std::nullopt, "list"))));
    }
    for (const char* name : {"Later", "Someday"}) {
      fixed_shelves.push_back(uuid_of(c, "reading_lists", must(m::add_reading_list(c, name))));
    }
    fixed_page = uuid_of(c, "note_pages", must(m::add_note_page(c, std::nullopt, "Notes", "page", std::nullopt)));
  });
  exchange();

  for (int step = 0; step < kSteps && !HasFailure(); ++step) {
    Device& d = devices[rng() % 2];
    const auto roll = rng() % 20;
    if (roll < 13) {
      for (auto burst = rng() % 3 + 1; burst-- > 0;) mutate(d, rng);
    } else if (roll < 16) {
      push(d);
    } else if (roll < 18) {
      pull(d);
    } else {
      pull_again(d, roll == 19);
    }
  }
  exchange();

  auto first_db = lock_db(*devices[0].slot);
  auto second_db = lock_db(*devices[1].slot);
  for (const auto& table : kTables) {
    EXPECT_EQ(synced_rows(*first_db.conn(), table), synced_rows(*second_db.conn(), table)) << table.name;
  }
  for (const auto& [uuid, row] : expected) {
    const std::string want = row.deleted ? "deleted" : row.value;
    EXPECT_EQ(field_of(*first_db.conn(), row, uuid), want) << row.table << " " << uuid;
    EXPECT_EQ(field_of(*second_db.conn(), row, uuid), want) << row.table << " " << uuid;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SyncConvergenceTest, ::testing::Values(7u, 42u, 1234u));

}  // namespace
}  // namespace calyra_app_shared::sync_engine
