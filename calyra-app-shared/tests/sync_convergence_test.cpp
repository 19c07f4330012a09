// Two devices of one user edit lists, tasks, sections, note pages, blocks,
// tags, reading lists and saved pages through the mutations, in seeded
// random order, and exchange their operations with the stand-in server by
// the real push and pull, some pulls going again over operations already
// applied (a rewound cursor, an epoch reset). After a last full exchange
// both databases must hold the same synced rows, and every edited field the
// value of its latest edit, wherever that was made. A second test does the
// same for calendars and events, projects, items and links, note databases,
// attachments, and tags on pages and on other entities, and a third the
// same for the mail the stand-in server brings and the devices edit (the
// rules of each are told above it).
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
// - subtasks: not made here; the sync engine's replica test generates them
//   (a completion cascade now stamps the descendants with the operation's
//   time on every device);
// - the content and times of deleted rows: a delete blanks what it finds
//   while a later edit still writes into the tombstone, so for a deleted row
//   only its being deleted is compared;
// - list positions: a list's create carries none, each device places it
//   after the siblings it has.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "calyra_app_shared/api/request_road.h"
#include "calyra_app_shared/mutations/calendar.h"
#include "calyra_app_shared/mutations/email.h"
#include "calyra_app_shared/mutations/entity_tag.h"
#include "calyra_app_shared/mutations/list.h"
#include "calyra_app_shared/mutations/note_attachment.h"
#include "calyra_app_shared/mutations/note_block.h"
#include "calyra_app_shared/mutations/note_db.h"
#include "calyra_app_shared/mutations/note_page.h"
#include "calyra_app_shared/mutations/note_tag.h"
#include "calyra_app_shared/mutations/project.h"
#include "calyra_app_shared/mutations/reading_list.h"
#include "calyra_app_shared/mutations/section.h"
#include "calyra_app_shared/mutations/task.h"
#include "calyra_app_shared/sync_engine/pull.h"
#include "calyra_app_shared/sync_engine/push.h"
#include "calyra_app_shared/vaults/containers.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_core/sync/sync_state.h"
#include "calyra_core/uuid.h"
#include "calyra_core/vault_members.h"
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
// A link table (live_only) is compared on its live rows only: a link that
// loses to another of its key is tombstoned on one device and never stored
// on the other.
struct SyncedTable {
  std::string_view name;
  const char* live;
  bool live_only = false;
};

#define NOTE_PAGE_COLUMNS                                                                                  \
  "quote(r.title) || ' ' || quote(r.icon) || ' ' || r.favorite || ' ' || r.position || ' ' || r.kind || ' ' || " \
  "quote((SELECT p.uuid FROM note_pages p WHERE p.id = r.parent_id))"
#define NOTE_TAG_COLUMNS "quote(r.name) || ' ' || quote(r.color) || ' ' || r.position"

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
    {"note_pages", NOTE_PAGE_COLUMNS},
    {"note_blocks",
     "quote(r.block_type) || ' ' || quote(r.content) || ' ' || quote(r.plain_text) || ' ' || r.position || ' ' || "
     "(SELECT p.uuid FROM note_pages p WHERE p.id = r.page_id)"},
    {"note_tags", NOTE_TAG_COLUMNS},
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
      table.live, table.name,
      table.name == "lists" ? " WHERE r.id != 1" : table.live_only ? " WHERE r.deleted_at IS NULL" : "");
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

  // One server for every seed, each test and seed with an account of its own.
  static void SetUpTestSuite() { server = std::make_unique<testing::StandInServer>(kPageSize); }
  static void TearDownTestSuite() { server.reset(); }

  void SetUp() override {
    ASSERT_TRUE(server->running());
    const std::string email = fmt::format("converge-{}-{}@example.com",
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name(), GetParam());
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
  // A push or a pull among the random steps of run(); a test may let the
  // network fail under it.
  virtual void step_push(Device& d) { push(d); }
  virtual void step_pull(Device& d) { pull(d); }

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

  // After a first exchange, `steps` random steps on either device: bursts
  // of `mutate`, pushes, pulls and pulls over what was applied; then a last
  // full exchange.
  template <class Mutate>
  void run(std::mt19937& rng, int steps, Mutate mutate) {
    exchange();
    for (int step = 0; step < steps && !HasFailure(); ++step) {
      Device& d = devices[rng() % 2];
      const auto roll = rng() % 20;
      if (roll < 13) {
        for (auto burst = rng() % 3 + 1; burst-- > 0;) mutate(d);
      } else if (roll < 16) {
        step_push(d);
      } else if (roll < 18) {
        step_pull(d);
      } else {
        pull_again(d, roll == 19);
      }
    }
    exchange();
  }

  // Both devices hold the same rows of `tables`, and every expected row its
  // latest edit.
  template <class Tables>
  void expect_converged(const Tables& tables) {
    auto first_db = lock_db(*devices[0].slot);
    auto second_db = lock_db(*devices[1].slot);
    for (const auto& table : tables) {
      EXPECT_EQ(synced_rows(*first_db.conn(), table), synced_rows(*second_db.conn(), table)) << table.name;
    }
    for (const auto& [uuid, row] : expected) {
      const std::string want = row.deleted ? "deleted" : row.value;
      EXPECT_EQ(field_of(*first_db.conn(), row, uuid), want) << row.table << " " << uuid;
      EXPECT_EQ(field_of(*second_db.conn(), row, uuid), want) << row.table << " " << uuid;
    }
  }

  // The rows of `sql` on the server's database, with the account's user id
  // as ?1 and `seq` as ?2.
  template <class T, class F>
  std::vector<T> server_query(std::string_view sql, std::int64_t seq, F&& read) {
    auto db = Connection::open((server->state_dir() / "devserver.db").string());
    EXPECT_TRUE(db) << db.error().display();
    if (!db) return {};
    auto rows = db->query_map(sql, {devices[0].api->tokens()->user_id, seq}, read);
    EXPECT_TRUE(rows) << rows.error().display();
    return rows.value_or(std::vector<T>{});
  }

  // The parents that the mutations put rows under and never delete.
  void make_fixed_parents() {
    on(devices[0], [&](const Connection& c) {
      for (const char* name : {"Home", "Work"}) {
        fixed_lists.push_back(uuid_of(c, "lists", must(m::add_task_list(c, name, std::nullopt, "list"))));
      }
      for (const char* name : {"Later", "Someday"}) {
        fixed_shelves.push_back(uuid_of(c, "reading_lists", must(m::add_reading_list(c, name))));
      }
      fixed_page = uuid_of(c, "note_pages", must(m::add_note_page(c, std::nullopt, "Notes", "page", std::nullopt)));
    });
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
  make_fixed_parents();
  run(rng, kSteps, [&](Device& d) { mutate(d, rng); });
  expect_converged(kTables);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SyncConvergenceTest, ::testing::Values(7u, 42u, 1234u));

// The same run over a network that fails at the worst moments: a push or a
// pull of the random steps may have its answer cut off or badly signed
// after the server acted (the push's operations stored, so the next push
// sends them again), or get a 5xx before it did, or have its access token
// refused on the way so that it refreshes and sends again, or refused with
// a refresh that fails, which may end a pull after some of its pages. A
// call that failed must say so; in the end both devices hold what the
// plain run would.
class FlakyNetworkConvergenceTest : public SyncConvergenceTest {
 protected:
  enum class Fault { CutAnswer, BadSignature, Unavailable, TokenRefused, RefreshFails };
  static constexpr Fault kFaults[] = {Fault::CutAnswer, Fault::BadSignature, Fault::Unavailable,
                                      Fault::TokenRefused, Fault::RefreshFails};

  void TearDown() override { clear_faults(); }

  void step_push(Device& d) override {
    if (const auto fault = next_fault()) {
      const bool pending = !calyra_core::sync::pending_ops(*lock_db(*d.slot).conn()).value().empty();
      set_fault(*fault, "POST /api/sync/push");
      auto pushed = sync_push(*d.api, *d.slot);
      clear_faults();
      if (*fault == Fault::RefreshFails) return;  // the token may last the push or not
      if (*fault == Fault::TokenRefused || !pending) {
        ASSERT_TRUE(pushed) << pushed.error().display();
      } else {
        EXPECT_FALSE(pushed) << "a push whose answer was lost or refused reported success";
      }
      return;
    }
    push(d);
  }
  void step_pull(Device& d) override {
    if (const auto fault = next_fault()) {
      set_fault(*fault, "POST /api/sync/pull");
      auto pulled = sync_pull(*d.api, *d.slot);
      clear_faults();
      if (*fault == Fault::RefreshFails) return;  // the token may last the pull or not
      if (*fault == Fault::TokenRefused) {
        ASSERT_FALSE(pulled.error) << pulled.error->display();
      } else {
        EXPECT_TRUE(pulled.error) << "a pull whose answer was lost or refused reported success";
      }
      return;
    }
    pull(d);
  }

 private:
  // About one call in two meets one of the faults.
  std::optional<Fault> next_fault() {
    if (faults() % 2 == 0) return std::nullopt;
    return kFaults[faults() % std::size(kFaults)];
  }
  void set_fault(Fault fault, const std::string& route) {
    auto& switches = server->server().switches();
    switch (fault) {
      case Fault::CutAnswer:
        switches.set_body_cut(route, devserver::BodyCut{faults() % 8, faults() % 2 == 0});
        return;
      case Fault::BadSignature:
        switches.set_signature_mode(devserver::SignatureMode::Bad);
        return;
      case Fault::Unavailable:
        switches.set_status(route, devserver::StatusOverride{faults() % 2 ? 503 : 500, 1, "", false});
        return;
      case Fault::TokenRefused:
        // Every token refused after one or two requests: a pull of several
        // pages refreshes between them.
        switches.set_access_request_limit(static_cast<int>(faults() % 2 + 1));
        return;
      case Fault::RefreshFails:
        switches.set_access_request_limit(1);
        switches.set_status("POST /api/auth/refresh", devserver::StatusOverride{503, 1, "", false});
        return;
    }
  }
  void clear_faults() {
    auto& switches = server->server().switches();
    switches.set_body_cut("POST /api/sync/push", std::nullopt);
    switches.set_body_cut("POST /api/sync/pull", std::nullopt);
    switches.set_signature_mode(devserver::SignatureMode::Good);
    switches.clear_statuses();
    switches.set_access_request_limit(std::nullopt);
  }

  std::mt19937 faults{GetParam()};
};

TEST_P(FlakyNetworkConvergenceTest, TwoDevicesEndWithTheSameRowsAndEveryLatestEditWhenAnswersAreLost) {
  std::mt19937 rng(GetParam());
  make_fixed_parents();
  run(rng, kSteps, [&](Device& d) { mutate(d, rng); });
  expect_converged(kTables);

  // Every operation the devices logged reached the server, some more than
  // once, and the server holds none of theirs that they did not log.
  constexpr const char* kOpText = "entity_uuid || ' ' || operation || ' ' || COALESCE(field, '-') || ' ' || timestamp";
  const auto op_text = [](const Row& r) { return r.get<std::string>(0); };
  std::set<std::string> logged;
  for (auto& d : devices) {
    const auto& conn = *lock_db(*d.slot).conn();
    const auto device_id = calyra_core::sync::get_or_create_device_id(conn).value();
    auto ops = conn.query_map(fmt::format("SELECT ?1 || ' ' || {} FROM sync_log WHERE entity_uuid != 'clock'", kOpText),
                              {device_id}, op_text);
    ASSERT_TRUE(ops) << ops.error().display();
    logged.insert(ops->begin(), ops->end());
  }
  const auto stored = server_query<std::string>(
      fmt::format("SELECT device_id || ' ' || {} FROM operations WHERE user_id = ?1 AND seq > ?2 AND "
                  "device_id != 'server'",
                  kOpText),
      0, op_text);
  EXPECT_EQ(logged, std::set<std::string>(stored.begin(), stored.end()));
}

INSTANTIATE_TEST_SUITE_P(Seeds, FlakyNetworkConvergenceTest, ::testing::Values(11u, 4242u));

// The key of a link (alias r) as the uuids and kinds it joins, one text.
#define TAG_OF_LINK "(SELECT t.uuid FROM note_tags t WHERE t.id = r.tag_id)"
#define PAGE_TAG_KEY "(SELECT p.uuid FROM note_pages p WHERE p.id = r.page_id) || ' ' || " TAG_OF_LINK
#define ENTITY_TAG_KEY "r.entity_kind || ' ' || r.entity_uuid || ' ' || " TAG_OF_LINK
#define PROJECT_LINK_KEY                                                   \
  "(SELECT i.uuid FROM project_items i WHERE i.id = r.pred_id) || ' ' || " \
  "(SELECT i.uuid FROM project_items i WHERE i.id = r.succ_id)"

constexpr SyncedTable kMoreTables[] = {
    {"calendars", "quote(r.name) || ' ' || quote(r.color) || ' ' || r.position"},
    {"events",
     "quote(r.title) || ' ' || quote(r.start_at) || ' ' || quote(r.end_at) || ' ' || r.all_day || ' ' || "
     "quote(r.notes) || ' ' || (SELECT c.uuid FROM calendars c WHERE c.id = r.calendar_id)"},
    {"projects", "quote(r.name) || ' ' || quote(r.description) || ' ' || r.status || ' ' || r.position"},
    {"project_items",
     "quote(r.name) || ' ' || quote(r.notes) || ' ' || quote(r.start_date) || ' ' || quote(r.end_date) || ' ' || "
     "r.is_milestone || ' ' || r.percent_complete || ' ' || r.not_applicable || ' ' || r.position || ' ' || "
     "(SELECT p.uuid FROM projects p WHERE p.id = r.project_id) || ' ' || "
     "quote((SELECT i.uuid FROM project_items i WHERE i.id = r.parent_id))"},
    {"note_pages", NOTE_PAGE_COLUMNS},
    {"note_db_tables",
     "quote(r.name) || ' ' || r.visible || ' ' || r.position || ' ' || "
     "(SELECT p.uuid FROM note_pages p WHERE p.id = r.page_id)"},
    {"note_db_fields",
     "quote(r.name) || ' ' || quote(r.field_type) || ' ' || quote(r.config) || ' ' || r.position || ' ' || "
     "(SELECT t.uuid FROM note_db_tables t WHERE t.id = r.table_id)"},
    {"note_db_rows",
     "quote(r.data) || ' ' || r.position || ' ' || (SELECT t.uuid FROM note_db_tables t WHERE t.id = r.table_id)"},
    {"note_db_views",
     "quote(r.name) || ' ' || quote(r.view_type) || ' ' || quote(r.config) || ' ' || r.visible || ' ' || "
     "r.is_default || ' ' || r.position || ' ' || (SELECT p.uuid FROM note_pages p WHERE p.id = r.page_id)"},
    {"note_tags", NOTE_TAG_COLUMNS},
    {"note_attachments",
     "quote(r.mime) || ' ' || quote(r.filename) || ' ' || r.size_bytes || ' ' || hex(r.data) || ' ' || "
     "(SELECT p.uuid FROM note_pages p WHERE p.id = r.page_id)"},
    {"note_page_tags", PAGE_TAG_KEY, true},
    {"entity_tags", ENTITY_TAG_KEY, true},
    {"project_links", PROJECT_LINK_KEY " || ' ' || r.lag_days", true},
};

// A link family: its table and the text of a link's key.
struct Link {
  std::string_view table;
  const char* key;
};
constexpr Link kLinks[] = {{"note_page_tags", PAGE_TAG_KEY}, {"entity_tags", ENTITY_TAG_KEY},
                           {"project_links", PROJECT_LINK_KEY}};

constexpr Edit kWhole{"1"};  // rows that are only created and deleted
constexpr Edit kStatus{"status"};
constexpr Edit kDates{"COALESCE(start_date, '-') || ' ' || COALESCE(end_date, '-') || ' ' || is_milestone"};
constexpr Edit kPercent{"percent_complete"};
constexpr Edit kProgress{"not_applicable || ' ' || percent_complete"};
constexpr Edit kPosition{"position"};
constexpr Edit kItemMove{
    "COALESCE((SELECT p.uuid FROM project_items p WHERE p.id = parent_id), '-') || ' ' || position"};
constexpr Edit kConfig{"config"};
constexpr Edit kData{"data"};

// Calendars and events, projects with their items and links, a note
// database's tables, fields, rows and views, attachments, and the links of
// tags to pages and to other entities, under the rules of the test above,
// and for the links these:
// - a key (page and tag, entity and tag, predecessor and successor) may be
//   linked on both devices at once, and both keep the link of the smaller
//   uuid; a device removes the link it holds, also while the other device
//   holds another or links the key again, and may link a removed key again;
// - links are compared on their live rows, and a link's lag is only
//   compared between the devices, since an edit of a link that then loses
//   to another of its key is lost with it;
// - an item's progress edit always carries its percentage: one without it
//   sets the flag alone, which is another field of the row;
// - calendars are never deleted (no mutation does), so events always find
//   theirs; items go only into a project never deleted and only under its
//   items never moved or deleted; fields and rows go only into a table
//   never deleted, tables and views only onto a page never deleted.
class MoreFamiliesConvergenceTest : public SyncConvergenceTest {
 protected:
  // What a seed exercises, so that few steps reach every edit: an even one
  // plans (calendars, events, projects, items and their links), an odd one
  // writes notes (a database's tables, fields, rows and views, attachments,
  // page tags); both tag entities with note tags they make and edit.
  static bool notes() { return GetParam() % 2 == 1; }

  // The smallest live link of `key`, or "".
  static std::string live_link(const Connection& c, const Link& link, const std::string& key) {
    return c
        .query_row<std::string>(fmt::format("SELECT r.uuid FROM {} r WHERE r.deleted_at IS NULL AND {} = ?1 "
                                            "ORDER BY r.uuid LIMIT 1",
                                            link.table, link.key),
                                {key})
        .value_or("");
  }
  // The first `n` rows of a query of (id, uuid) on the device.
  std::vector<std::pair<std::int64_t, std::string>> first(Device& d, std::string_view sql,
                                                          calyra_core::sql::Params params, std::size_t n) {
    auto rows = lock_db(*d.slot).conn()->query_map(
        sql, params, [](const Row& r) { return std::pair(r.get<std::int64_t>(0), r.get<std::string>(1)); });
    EXPECT_TRUE(rows) << rows.error().display();
    auto out = rows.value_or(decltype(rows)::value_type{});
    if (out.size() > n) out.resize(n);
    return out;
  }
  template <class T>
  static const T& any(std::mt19937& rng, const std::vector<T>& from) {
    return from[rng() % from.size()];
  }

  // A new link of a random key, or a removal or lag edit of a live one.
  void link_step(Device& d, std::mt19937& rng) {
    const int family = notes() ? static_cast<int>(rng() % 2) : static_cast<int>(rng() % 2 + 1);
    const Link& link = kLinks[family];
    const auto tags = first(d, "SELECT id, uuid FROM note_tags WHERE deleted_at IS NULL ORDER BY id", {}, 3);
    const auto items = first(d,
                             "SELECT id, uuid FROM project_items WHERE deleted_at IS NULL AND project_id = "
                             "(SELECT id FROM projects WHERE uuid = ?1) ORDER BY id",
                             {fixed_project}, 4);
    const auto lag = static_cast<std::int64_t>(rng() % 9) - 2;
    if (rng() % 3 != 0) {
      if (tags.empty() || items.size() < 2) return;
      const auto& tag = any(rng, tags);
      const auto& pred = any(rng, items);
      const auto& succ = any(rng, items);
      const std::string page = any(rng, fixed_pages);
      const std::string kind = rng() % 2 ? "task" : "event";
      const std::string entity = testing::uuid_n(900);
      const std::string key = family == 0   ? page + " " + tag.second
                              : family == 1 ? kind + " " + entity + " " + tag.second
                                            : pred.second + " " + succ.second;
      if (pred.first == succ.first) return;
      on(d, [&](const Connection& c) {
        if (!live_link(c, link, key).empty()) return;
        if (family == 0) must(m::add_note_page_tag(c, id_of(c, "note_pages", page), tag.first));
        if (family == 1) must(m::add_entity_tag(c, kind, entity, tag.first));
        if (family == 2) must(m::add_project_link(c, pred.first, succ.first, lag));
      });
      return;
    }
    const auto keys = lock_db(*d.slot).conn()->query_map(
        fmt::format("SELECT {} FROM {} r WHERE r.deleted_at IS NULL ORDER BY r.id LIMIT 2", link.key, link.table), {},
        [](const Row& r) { return r.get<std::string>(0); });
    ASSERT_TRUE(keys) << keys.error().display();
    if (keys->empty()) return;
    const std::string key = any(rng, *keys);
    const std::string mine = live_link(*lock_db(*d.slot).conn(), link, key);
    const bool edit_lag = family == 2 && rng() % 2;
    std::vector<std::string> parts;
    for (std::size_t at = 0, end = 0; end != std::string::npos; at = end + 1) {
      end = key.find(' ', at);
      parts.push_back(key.substr(at, end - at));
    }
    on(d, [&](const Connection& c) {
      if (family == 0) {
        must(m::remove_note_page_tag(c, id_of(c, "note_pages", parts[0]), id_of(c, "note_tags", parts[1])));
      }
      if (family == 1) must(m::remove_entity_tag(c, parts[0], parts[1], id_of(c, "note_tags", parts[2])));
      if (family == 2) {
        const auto id = id_of(c, "project_links", mine);
        must(edit_lag ? m::set_project_link_lag(c, id, lag) : m::delete_project_link(c, id));
      }
    });
  }

  // What a mutation does: create a row of a table, make or undo a link, or
  // edit or delete a row.
  enum class Act { Calendar, Event, Project, Item, Table, Field, DbRow, View, Tag, Attachment, Relink, Change };

  // One random mutation on `d`.
  void mutate(Device& d, std::mt19937& rng) {
    const int n = ++names;
    const std::string name = fmt::format("w{}", n);
    const std::string day = fmt::format("2099-03-{:02}", rng() % 28 + 1);
    const bool flag = rng() % 2 == 0;
    const auto position = static_cast<std::int64_t>(rng() % 5000);
    using A = Act;
    constexpr std::array kPlanning{A::Calendar, A::Event,  A::Project, A::Item,   A::Item,   A::Item,
                                   A::Tag,      A::Relink, A::Relink,  A::Relink, A::Change, A::Change,
                                   A::Change,   A::Change, A::Change,  A::Change};
    constexpr std::array kNoting{A::Table,  A::Field,  A::DbRow,  A::View,   A::Tag,    A::Attachment,
                                 A::Relink, A::Relink, A::Relink, A::Change, A::Change, A::Change};
    switch (notes() ? kNoting[rng() % kNoting.size()] : kPlanning[rng() % kPlanning.size()]) {
      case Act::Calendar: {
        const auto color = flag ? std::optional<std::string>("#c0" + name) : std::nullopt;
        on(d, [&](const Connection& c) { created(c, "calendars", must(m::add_calendar(c, name, color)), kWhole); });
        return;
      }
      case Act::Event: {
        const std::string calendar = any(rng, fixed_calendars);
        on(d, [&](const Connection& c) {
          created(c, "events",
                  must(m::add_event(c, id_of(c, "calendars", calendar), name, day, flag ? day : day + "T10:00:00",
                                    flag)),
                  kWhole);
        });
        return;
      }
      case Act::Project: {
        const Edit edit = flag ? kName : kStatus;
        on(d, [&](const Connection& c) { created(c, "projects", must(m::add_project(c, name)), edit); });
        return;
      }
      case Act::Item: {
        const Edit edit = std::array{kName, kNotes, kDates, kPercent, kProgress, kPosition, kItemMove}[rng() % 7];
        const std::string parent = any(rng, fixed_items);
        const bool top = rng() % 2;
        const auto start = flag ? std::optional(day) : std::nullopt;
        on(d, [&](const Connection& c) {
          const auto parent_id = top ? std::nullopt : std::optional(id_of(c, "project_items", parent));
          created(c, "project_items",
                  must(m::add_project_item(c, id_of(c, "projects", fixed_project), parent_id, name, std::nullopt,
                                           start, std::nullopt, !flag, position % 101,
                                           flag ? std::optional(position) : std::nullopt)),
                  edit);
        });
        return;
      }
      case Act::Table:
        on(d, [&](const Connection& c) {
          created(c, "note_db_tables", must(m::add_note_db_table(c, id_of(c, "note_pages", fixed_page), name)),
                  kName);
        });
        return;
      case Act::Field: {
        const Edit edit = flag ? kName : kConfig;
        on(d, [&](const Connection& c) {
          created(c, "note_db_fields",
                  must(m::add_note_db_field(c, id_of(c, "note_db_tables", fixed_table), name, "text", "{}")), edit);
        });
        return;
      }
      case Act::DbRow:
        on(d, [&](const Connection& c) {
          created(c, "note_db_rows",
                  must(m::add_note_db_row(c, id_of(c, "note_db_tables", fixed_table), R"({"a":")" + name + R"("})")),
                  kData);
        });
        return;
      case Act::View:
        on(d, [&](const Connection& c) {
          created(c, "note_db_views",
                  must(m::add_note_db_view(c, id_of(c, "note_pages", fixed_page), name, "table", "{}")), kName);
        });
        return;
      case Act::Tag: {
        const auto color = flag ? std::optional<std::string_view>("#d0") : std::nullopt;
        on(d, [&](const Connection& c) { created(c, "note_tags", must(m::add_note_tag(c, name, color)), kTag); });
        return;
      }
      case Act::Attachment: {
        const std::vector<std::uint8_t> bytes(name.begin(), name.end());
        const std::string page = any(rng, fixed_pages);
        on(d, [&](const Connection& c) {
          created(c, "note_attachments",
                  must(m::add_note_attachment(c, id_of(c, "note_pages", page), "text/plain", name + ".txt", bytes)),
                  kWhole);
        });
        return;
      }
      case Act::Relink:
        link_step(d, rng);
        return;
      case Act::Change:
        edit_or_delete(d, rng, name, day, position);
    }
  }

  // An edit (three times in four) or a delete of one of the first two live
  // rows of a table; a row that is only created and deleted is only deleted.
  void edit_or_delete(Device& d, std::mt19937& rng, const std::string& name, const std::string& day,
                      std::int64_t position) {
    constexpr std::array<std::string_view, 7> kPlanned{"events",        "projects",      "project_items",
                                                       "project_items", "project_items", "project_items",
                                                       "note_tags"};
    constexpr std::array<std::string_view, 6> kNoted{"note_db_tables", "note_db_fields", "note_db_rows",
                                                     "note_db_views",  "note_tags",      "note_attachments"};
    const std::string_view table = notes() ? kNoted[rng() % kNoted.size()] : kPlanned[rng() % kPlanned.size()];
    auto rows = live(d, table);
    if (rows.empty()) return;
    // The rows of one of the table's edits, so that every edit is made.
    const char* kind = expected.at(rows[rng() % rows.size()].second).edit.column;
    std::erase_if(rows, [&](const auto& row) { return expected.at(row.second).edit.column != kind; });
    const auto& [id, uuid] = rows[rng() % std::min<std::size_t>(rows.size(), 2)];
    const bool erase = rng() % 4 == 0;
    const bool flag = rng() % 2 == 0;
    const std::string parent = any(rng, fixed_items);
    const auto status = std::array{m::ProjectStatus::Active, m::ProjectStatus::OnHold, m::ProjectStatus::Done,
                                   m::ProjectStatus::Cancelled}[rng() % 4];
    const auto percent = static_cast<std::int64_t>(rng() % 101);
    const std::string text = R"({"b":")" + name + R"("})";
    const char* field = expected.at(uuid).edit.column;
    const auto is = [&](const Edit& e) { return std::string_view(field) == e.column; };
    if (is(kWhole) && !erase) return;
    on(d, [&](const Connection& c) {
      const auto day_or = flag ? std::optional(day) : std::nullopt;
      if (table == "events") {
        must(m::delete_event(c, id));
      } else if (table == "note_attachments") {
        must(m::delete_note_attachment(c, id));
      } else if (table == "projects") {
        must(erase ? m::delete_project(c, id)
             : is(kName) ? m::set_project_name(c, id, name)
                         : m::set_project_status(c, id, status));
      } else if (table == "project_items") {
        const auto parent_id = flag ? std::optional(id_of(c, "project_items", parent)) : std::nullopt;
        must(erase             ? m::delete_project_item(c, id)
             : is(kName)       ? m::set_project_item_name(c, id, name)
             : is(kNotes)      ? m::set_project_item_notes(c, id, "notes " + name)
             : is(kDates)      ? m::set_project_item_dates(c, id, day_or, std::optional(day), flag)
             : is(kPercent)    ? m::set_project_item_percent(c, id, percent)
             : is(kProgress)   ? m::set_project_item_na(c, id, flag, percent)
             : is(kPosition)   ? m::set_project_item_position(c, id, position)
                               : m::move_project_item(c, id, parent_id, position));
      } else if (table == "note_db_tables") {
        must(erase ? m::delete_note_db_table(c, id) : m::update_note_db_table(c, id, {.name = name}));
      } else if (table == "note_db_fields") {
        must(erase       ? m::delete_note_db_field(c, id)
             : is(kName) ? m::update_note_db_field(c, id, {.name = name})
                         : m::update_note_db_field(c, id, {.config = text}));
      } else if (table == "note_db_rows") {
        must(erase ? m::delete_note_db_row(c, id) : m::update_note_db_row(c, id, {.data = text}));
      } else if (table == "note_db_views") {
        must(erase ? m::delete_note_db_view(c, id) : m::update_note_db_view(c, id, {.name = name}));
      } else {
        const auto color = flag ? std::optional<std::string_view>("#e0") : std::nullopt;
        must(erase ? m::delete_note_tag(c, id) : m::update_note_tag(c, id, name, color));
      }
      edited(c, uuid);
    });
  }

  std::vector<std::string> fixed_calendars;
  std::vector<std::string> fixed_items;  // of fixed_project, at its top
  std::vector<std::string> fixed_pages;  // fixed_page, a database, and another
  std::string fixed_project;
  std::string fixed_table;
};

TEST_P(MoreFamiliesConvergenceTest, TwoDevicesEndWithTheSameRowsAndLinksAndEveryLatestEdit) {
  std::mt19937 rng(GetParam());
  on(devices[0], [&](const Connection& c) {
    for (const char* name : {"Home", "Work"}) {
      fixed_calendars.push_back(uuid_of(c, "calendars", must(m::add_calendar(c, name, std::nullopt))));
    }
    fixed_project = uuid_of(c, "projects", must(m::add_project(c, "Plan")));
    for (const char* name : {"Design", "Build"}) {
      fixed_items.push_back(uuid_of(c, "project_items",
                                    must(m::add_project_item(c, id_of(c, "projects", fixed_project), std::nullopt,
                                                             name, std::nullopt, std::nullopt, std::nullopt, false, 0,
                                                             std::nullopt))));
    }
    fixed_page = uuid_of(c, "note_pages", must(m::add_note_page(c, std::nullopt, "Base", "database", std::nullopt)));
    fixed_pages = {fixed_page,
                   uuid_of(c, "note_pages", must(m::add_note_page(c, std::nullopt, "Log", "page", std::nullopt)))};
    fixed_table =
        uuid_of(c, "note_db_tables", must(m::add_note_db_table(c, id_of(c, "note_pages", fixed_page), "Main")));
    for (const char* name : {"red", "blue"}) must(m::add_note_tag(c, name, std::nullopt));
  });
  run(rng, kSteps, [&](Device& d) { mutate(d, rng); });
  expect_converged(kMoreTables);

  for (auto& d : devices) {
    const auto& conn = *lock_db(*d.slot).conn();
    for (int family = 0; family < 3; ++family) {
      const Link& link = kLinks[family];
      auto doubled = conn.query_map(
          fmt::format("SELECT {} FROM {} r WHERE r.deleted_at IS NULL GROUP BY 1 HAVING COUNT(*) > 1", link.key,
                      link.table),
          {}, [](const Row& r) { return r.get<std::string>(0); });
      ASSERT_TRUE(doubled) << doubled.error().display();
      EXPECT_EQ(*doubled, std::vector<std::string>{}) << link.table;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, MoreFamiliesConvergenceTest, ::testing::Values(1007u, 1008u, 1017u, 1022u));

// Vaults across two devices. Both know the password; the first makes a
// vault and secures a list with tasks and a note page with blocks in it,
// then both add, edit and delete members (tasks, sections, blocks,
// sub-pages) while the vault is open on each, lock and unlock it now and
// then, change its password, and exchange. After a last exchange with
// the vault open on both, the members' plaintext rows must match, every
// member hold its latest edit (a deleted one be gone from both), and no
// operation the server stored after the securing carry a member in the
// clear: no operation on a member's uuid but the containers' own deletes,
// and no value holding a text given to a member.
//
// The map of unlocked keys is one per process, and both devices live in
// this one: before a device acts, the map is set to that device's own state
// of the vault, as its own process would hold it.
//
// The securing's blobs and the containers' deletes span pages, and a
// rewound cursor may go back past the securing: after every pull, an open
// vault must still have a live row for each of its live blobs.
//
// What the generator keeps away from, because the vault rules settle it so:
// one field per member, as above; a deleted member is only compared as
// gone: its blob's delete wins over any later edit of it.
class VaultConvergenceTest : public SyncConvergenceTest {
 protected:
  static constexpr std::string_view kPassword = "both know it";
  // Every table that can hold a vault member.
  static constexpr const char* kMemberTables[] = {
      "tasks",         "sections",      "lists",          "saved_pages",      "reading_lists",
      "events",        "calendars",     "project_links",  "project_items",    "projects",
      "note_page_tags", "note_attachments", "note_blocks", "note_pages"};

  void TearDown() override { calyra_vault_crypto::vaults::remove_key(vault_uuid); }

  std::size_t index(const Device& d) const { return static_cast<std::size_t>(&d - devices); }
  // Puts the device's state of the vault in the process's map of keys.
  void as(const Device& d) {
    if (unlocked[index(d)]) {
      calyra_vault_crypto::vaults::remember_key(vault_uuid, key);
    } else {
      calyra_vault_crypto::vaults::remove_key(vault_uuid);
    }
  }
  void lock_or_unlock(Device& d) {
    as(d);
    auto guard = lock_db(*d.slot);
    const auto& conn = *guard.conn();
    if (unlocked[index(d)]) {
      auto locked = vaults::relock_vault(conn, vault_uuid);
      ASSERT_TRUE(locked) << locked.error().display();
    } else {
      auto opened = unlock(conn);
      ASSERT_TRUE(opened) << opened.error().display();
    }
    unlocked[index(d)] = !unlocked[index(d)];
  }
  void vault_exchange() {
    for (auto& d : devices) {
      as(d);
      push(d);
    }
    for (auto& d : devices) vault_pull(d);
  }
  // The last exchange of a run, with the vault open on both devices.
  void open_on_both_and_exchange() {
    for (auto& d : devices) {
      if (!unlocked[index(d)]) lock_or_unlock(d);
    }
    vault_exchange();
  }
  // A pull, after which an open vault has a live row for every live blob
  // (a delete in the clear, the securing's among them, tombstones none for
  // good).
  void vault_pull(Device& d) {
    as(d);
    pull(d);
    if (!unlocked[index(d)]) return;
    std::string live_rows;
    for (const char* table : kMemberTables) {
      live_rows += fmt::format("{}SELECT uuid FROM {} WHERE deleted_at IS NULL", live_rows.empty() ? "" : " UNION ALL ",
                               table);
    }
    auto rowless = lock_db(*d.slot).conn()->query_map(
        "SELECT uuid FROM vault_blobs b WHERE deleted_at IS NULL AND NOT EXISTS (SELECT 1 FROM (" + live_rows +
            ") r WHERE r.uuid = b.uuid)",
        {}, [](const Row& r) { return r.get<std::string>(0); });
    ASSERT_TRUE(rowless) << rowless.error().display();
    EXPECT_EQ(*rowless, std::vector<std::string>{}) << "device " << index(d);
  }

  // A pull from a rewound cursor, over operations this device has applied.
  void vault_pull_again(Device& d) {
    {
      auto guard = lock_db(*d.slot);
      const auto cursor = calyra_core::sync::get_last_server_seq(*guard.conn()).value_or(0);
      ASSERT_TRUE(calyra_core::sync::set_last_server_seq(*guard.conn(), cursor / 2));
    }
    vault_pull(d);
  }

  // The operations the server stored for this account after `seq`, as
  // (entity type, uuid, operation, value).
  std::vector<std::array<std::string, 4>> server_ops_after(std::int64_t seq) {
    return server_query<std::array<std::string, 4>>(
        "SELECT entity_type, entity_uuid, operation, COALESCE(value, '') FROM operations "
        "WHERE user_id = ?1 AND seq > ?2 ORDER BY seq",
        seq, [](const Row& r) {
          return std::array{r.get<std::string>(0), r.get<std::string>(1), r.get<std::string>(2),
                            r.get<std::string>(3)};
        });
  }
  std::int64_t server_seq() {
    const auto latest = server_query<std::int64_t>(
        "SELECT COALESCE(MAX(seq), ?2) FROM operations WHERE user_id = ?1 AND seq > ?2", 0,
        [](const Row& r) { return r.get<std::int64_t>(0); });
    return latest.empty() ? 0 : latest.front();
  }
  // The device's answer to a count, or -1.
  static std::int64_t count(Device& d, const std::string& sql) {
    return lock_db(*d.slot).conn()->query_row<std::int64_t>(sql).value_or(-1);
  }
  // The number of rows of members, of any vault and in any state, as an
  // SQL expression.
  static std::string member_rows() {
    std::string sum;
    for (const char* table : kMemberTables) {
      sum += fmt::format("{}(SELECT COUNT(*) FROM {} WHERE uuid IN (SELECT uuid FROM vault_blobs))",
                         sum.empty() ? "" : " + ", table);
    }
    return sum;
  }

  // No operation the server stored after `seq` names a member in the clear
  // (but the deletes that secured its containers) or holds a text given to
  // one.
  void expect_none_in_the_clear_since(std::int64_t seq) {
    for (const auto& [type, uuid, operation, value] : server_ops_after(seq)) {
      const bool sealed = type == "vault" || type == "vault_blob";
      const bool container_delete = operation == "delete" && (uuid == list_uuid || uuid == page_uuid);
      EXPECT_TRUE(sealed || container_delete || !expected.contains(uuid)) << type << " " << operation << " " << uuid;
      for (const std::string& text : secrets) {
        EXPECT_EQ(value.find(text), std::string::npos) << type << " " << operation << " " << uuid << ": " << text;
      }
    }
  }

  // A text given to a member, told apart from every other.
  std::string secret(int n) {
    secrets.push_back(fmt::format("secret{}x", n));
    return secrets.back();
  }

  // One random change of a member on `d`, whose vault is open there:
  // a new task (in a section or not), section, block or sub-page, or an edit
  // or delete of one. Sections, the list and the page are never deleted;
  // sub-pages get nothing under them.
  void change_member(Device& d, std::mt19937& rng) {
    const int n = ++names;
    const std::string text = secret(n);
    const std::string block = R"({"text":")" + text + R"("})";
    const auto position = static_cast<std::int64_t>(rng() % 5000);
    const bool flag = rng() % 2 == 0;
    const auto sections = live(d, "sections");
    const auto section =
        flag && !sections.empty() ? std::optional(sections[rng() % sections.size()].first) : std::nullopt;
    switch (rng() % 10) {
      case 0: {
        const Edit edit = std::array{kTitle, kNotes, kCompletion}[rng() % 3];
        on(d, [&](const Connection& c) {
          created(c, "tasks", must(m::add_task(c, id_of(c, "lists", list_uuid), text, section, std::nullopt)), edit);
        });
        return;
      }
      case 1:
        on(d, [&](const Connection& c) {
          created(c, "note_blocks",
                  must(m::add_note_block(c, testing::uuid_n(n), id_of(c, "note_pages", page_uuid), "paragraph",
                                         block, text, position)),
                  kBlock);
        });
        return;
      case 2:
        on(d, [&](const Connection& c) {
          created(c, "sections", must(m::add_section(c, id_of(c, "lists", list_uuid), text)),
                  flag ? kName : kArchive);
        });
        return;
      case 3:
        on(d, [&](const Connection& c) {
          created(c, "note_pages",
                  must(m::add_note_page(c, id_of(c, "note_pages", page_uuid), text, "page", std::nullopt)),
                  flag ? kTitle : kIcon);
        });
        return;
      default:
        edit_member(d, rng, text, block, position);
    }
  }

  void edit_member(Device& d, std::mt19937& rng, const std::string& text, const std::string& block,
                   std::int64_t position) {
    const std::string_view table = std::array<std::string_view, 6>{"tasks",    "note_blocks", "lists",
                                                                   "sections", "note_pages",  "tasks"}[rng() % 6];
    const auto rows = live(d, table);
    if (rows.empty()) return;
    const auto& [id, uuid] = rows[rng() % std::min<std::size_t>(rows.size(), 2)];
    const bool erase = rng() % 5 == 0 && table != "lists" && table != "sections" && uuid != page_uuid;
    const bool flag = rng() % 2 == 0;
    const char* field = expected.at(uuid).edit.column;
    const auto is = [&](const Edit& e) { return std::string_view(field) == e.column; };
    on(d, [&](const Connection& c) {
      if (table == "tasks") {
        change_task(c, id, uuid, erase, text, flag);
      } else if (table == "note_blocks") {
        must(erase ? m::delete_note_block(c, id) : m::update_note_block(c, id, block, text, "paragraph", position));
      } else if (table == "lists") {
        must(m::rename_task_list(c, id, text));
      } else if (table == "sections") {
        must(is(kName) ? m::rename_section(c, id, text) : m::set_section_archived(c, id, flag));
      } else {
        const auto icon = flag ? std::optional<std::string_view>(text) : std::nullopt;
        must(erase       ? m::delete_note_page(c, id)
             : is(kTitle) ? m::set_note_page_title(c, id, text)
                          : m::set_note_page_icon(c, id, icon));
      }
      edited(c, uuid);
      if (erase) expected.at(uuid).deleted = true;
    });
  }

  // A delete of the task, or an edit of its field to `text` (a completion:
  // to `done`).
  void change_task(const Connection& c, std::int64_t id, const std::string& uuid, bool erase, const std::string& text,
                   bool done) {
    const std::string_view field = expected.at(uuid).edit.column;
    must(erase                    ? m::delete_task(c, id)
         : field == kTitle.column ? m::set_title(c, id, text)
         : field == kNotes.column ? m::set_notes(c, id, text)
                                  : m::set_completed(c, id, done, std::nullopt));
  }

  // The run's vault, made on the first device with a list of three tasks
  // and a page with a block secured into it, all pulled by the second,
  // where the vault stays locked. Gives the server's sequence number from
  // before the securing.
  std::int64_t make_and_secure_members() {
    on(devices[0], [&](const Connection& c) {
      make_vault(c);
      const auto list = must(m::add_task_list(c, "Plans", std::nullopt, "list"));
      list_uuid = uuid_of(c, "lists", list);
      created(c, "lists", list, kName);
      for (const Edit& edit : {kTitle, kNotes, kCompletion}) {
        created(c, "tasks", must(m::add_task(c, list, "open", std::nullopt, std::nullopt)), edit);
      }
      const auto page = must(m::add_note_page(c, std::nullopt, "Diary", "page", std::nullopt));
      page_uuid = uuid_of(c, "note_pages", page);
      created(c, "note_pages", page, kTitle);
      created(c, "note_blocks", must(m::add_note_block(c, testing::uuid_n(0), page, "paragraph", "{}", "", 0)),
              kBlock);
    });
    vault_exchange();
    const std::int64_t before_securing = server_seq();
    as(devices[0]);
    on(devices[0], [&](const Connection& c) {
      for (const auto& [type, uuid] : {std::pair{"list", list_uuid}, std::pair{"note_page", page_uuid}}) {
        auto secured = vaults::secure_container(c, vault_uuid, type, uuid);
        ASSERT_TRUE(secured) << secured.error().display();
      }
    });
    vault_exchange();
    return before_securing;
  }

  // The run's vault, made on `c` and open there.
  void make_vault(const Connection& c) {
    auto made = vaults::create_vault(c, "Private", kPassword, {"todo", "notes"}, {"argon2id", 8, 1, 1});
    ASSERT_TRUE(made) << made.error().display();
    vault_uuid = made->uuid;
    key = made->key;
  }

  // A new password, set on `d`; every device keeps opening the vault with
  // whichever of the passwords its copy of the vault holds.
  void change_password(Device& d) {
    const std::string next = fmt::format("password {}", passwords.size());
    auto guard = lock_db(*d.slot);
    clock.stamp(*guard.conn());
    auto changed = vaults::change_vault_password(*guard.conn(), vault_uuid, passwords.back(), next);
    if (!changed && changed.error().is_wrong_secret()) return;  // this copy still holds an older one
    ASSERT_TRUE(changed) << changed.error().display();
    passwords.push_back(next);
  }
  vaults::VaultResult<calyra_vault_crypto::SecretKey> unlock(const Connection& conn) {
    for (auto password = passwords.rbegin(); password != passwords.rend(); ++password) {
      auto opened = vaults::unlock_vault(conn, vault_uuid, *password);
      if (opened || !opened.error().is_wrong_secret()) return opened;
    }
    return std::unexpected(vaults::VaultError(vaults::WrongSecret{}));
  }

  std::string vault_uuid;
  calyra_vault_crypto::SecretKey key;
  bool unlocked[2] = {true, false};
  std::string list_uuid;
  std::string page_uuid;
  std::vector<std::string> secrets;
  std::vector<std::string> passwords{std::string(kPassword)};
};

TEST_P(VaultConvergenceTest, TwoDevicesEndWithTheSameMembersAndTheServerHoldsNoneInTheClear) {
  std::mt19937 rng(GetParam());
  const std::int64_t before_securing = make_and_secure_members();
  lock_or_unlock(devices[1]);

  for (int step = 0; step < kSteps && !HasFailure(); ++step) {
    Device& d = devices[rng() % 2];
    as(d);
    const auto roll = rng() % 20;
    if (roll < 11) {
      if (unlocked[index(d)]) {
        for (auto burst = rng() % 3 + 1; burst-- > 0;) change_member(d, rng);
      }
    } else if (roll < 14) {
      push(d);
    } else if (roll < 16) {
      vault_pull(d);
    } else if (roll < 17 && rng() % 4 == 0) {
      change_password(d);
    } else if (roll < 17) {
      vault_pull_again(d);
    } else {
      lock_or_unlock(d);
    }
  }
  open_on_both_and_exchange();

  {
    auto first_db = lock_db(*devices[0].slot);
    auto second_db = lock_db(*devices[1].slot);
    constexpr std::array<std::string_view, 5> kMemberTables{"lists", "sections", "tasks", "note_pages",
                                                            "note_blocks"};
    for (const auto& table : kTables) {
      if (std::ranges::find(kMemberTables, table.name) == kMemberTables.end()) continue;
      EXPECT_EQ(synced_rows(*first_db.conn(), table), synced_rows(*second_db.conn(), table)) << table.name;
    }
    for (const auto& [uuid, row] : expected) {
      const std::string want = row.deleted ? "missing" : row.value;
      EXPECT_EQ(field_of(*first_db.conn(), row, uuid), want) << row.table << " " << uuid;
      EXPECT_EQ(field_of(*second_db.conn(), row, uuid), want) << row.table << " " << uuid;
    }
  }

  expect_none_in_the_clear_since(before_securing);
}

// The vault deleted on the first device while the second has changed
// members it has not pushed and holds the vault open (even seeds, and goes
// on changing them, then pulls the delete before it pushes) or has locked it
// again (odd seeds, and pushes first), after each device in turn changed
// settings of it (both keep the later value of each). Afterwards neither
// device keeps a row of a member, a live blob, a ciphertext or a history row
// of a member's text, the second no key, no pull fails and nothing waits to
// be pushed, and the server never saw a member in the clear.
TEST_P(VaultConvergenceTest, ADeleteWhileTheOtherDeviceEditsLeavesNoMemberAnywhere) {
  std::mt19937 rng(GetParam());
  const std::int64_t before_securing = make_and_secure_members();
  lock_or_unlock(devices[1]);
  on(devices[0], [&](const Connection& c) {
    ASSERT_TRUE(vaults::update_vault_settings(c, vault_uuid, "Work", 60, std::nullopt));
  });
  vault_exchange();
  on(devices[1], [&](const Connection& c) {
    ASSERT_TRUE(vaults::update_vault_settings(c, vault_uuid, std::nullopt, 900, std::vector<std::string>{"notes"}));
  });
  vault_exchange();

  for (Device& d : devices) {
    as(d);
    for (int n = 0; n < 6; ++n) change_member(d, rng);
  }
  vault_exchange();
  as(devices[1]);
  for (int n = 0; n < 6; ++n) change_member(devices[1], rng);
  const bool open_on_second = GetParam() % 2 == 0;
  if (!open_on_second) lock_or_unlock(devices[1]);
  as(devices[0]);
  on(devices[0], [&](const Connection& c) { ASSERT_TRUE(vaults::delete_vault(c, vault_uuid)); });
  unlocked[0] = false;
  push(devices[0]);
  as(devices[1]);
  for (int n = 0; open_on_second && n < 6; ++n) change_member(devices[1], rng);
  EXPECT_GT(count(devices[1], "SELECT COUNT(*) FROM sync_log WHERE synced = 0 AND entity_type = 'vault_blob'"), 0);
  if (!open_on_second) push(devices[1]);
  vault_pull(devices[1]);
  EXPECT_FALSE(calyra_vault_crypto::vaults::is_unlocked(vault_uuid));
  unlocked[1] = false;
  EXPECT_EQ(count(devices[1], "SELECT " + member_rows()), 0);
  vault_exchange();
  vault_exchange();

  for (Device& d : devices) {
    EXPECT_EQ(count(d, "SELECT " + member_rows()), 0) << "device " << index(d);
    EXPECT_EQ(count(d, "SELECT COUNT(*) FROM vault_blobs WHERE deleted_at IS NULL OR length(ciphertext) > 0"), 0)
        << "device " << index(d);
    EXPECT_EQ(count(d, "SELECT COUNT(*) FROM sync_log WHERE synced = 0"), 0) << "device " << index(d);
    auto guard = lock_db(*d.slot);
    const Connection& c = *guard.conn();
    EXPECT_EQ(c.query_row<std::string>("SELECT name || ' ' || auto_relock_secs || ' ' || apps || ' ' || "
                                       "(deleted_at IS NOT NULL) FROM vaults WHERE uuid = ?1",
                                       {vault_uuid})
                  .value_or("missing"),
              R"(Work 900 ["notes"] 1)")
        << "device " << index(d);
    auto history = c.query_map("SELECT COALESCE(value, '') FROM history_log", {},
                               [](const Row& r) { return r.get<std::string>(0); });
    ASSERT_TRUE(history) << history.error().display();
    for (const std::string& value : *history) {
      for (const std::string& text : secrets) EXPECT_EQ(value.find(text), std::string::npos) << value;
    }
  }
  expect_none_in_the_clear_since(before_securing);
}

INSTANTIATE_TEST_SUITE_P(Seeds, VaultConvergenceTest, ::testing::Values(32u, 33u));

constexpr Edit kLag{"lag_days"};

// Vaults whose members come and go. The first device makes a vault; lists
// (one with a sub-list, one spare), note pages, a project with items and a
// link, a calendar with events and a reading list with saved pages are
// secured and unsecured again, now on one device and now on the other; tasks
// move between vaulted and open lists, note pages (one with a sub-page) under
// a vaulted page, under an open one or to the top level, saved pages between
// a vaulted and an open reading list, sub-lists into and out of a vaulted
// list; meanwhile both devices add, edit and delete members and open rows,
// lock and unlock the vault, and push and pull in random order. After every pull an
// open vault has a live row for each live blob. After a last exchange with
// the vault open on both, both devices hold the same rows and the same live
// blobs, every row its latest edit (under the uuid a move out gave it), and
// no operation the server stored while a row was a member names it in the
// clear: no operation on its uuid but the delete that secured it, and no
// value holding a text given to it, but the creates of its move out under
// new uuids.
//
// What the generator keeps away from, because the vault rules settle it so:
// - a change of membership (securing, unsecuring, a move into or out of the
//   vault) racing edits of the same rows on the other device: an edit made
//   before that device learns of the securing is pushed in the clear and then
//   replaced by the sealed snapshot, and one made before it learns of a move
//   out goes to the old uuid, whose blob is gone. So each such change is made
//   after the other device has pushed and the acting one has pulled, and is
//   pulled by the other device before it acts again;
// - a member moved out while its parent stays in the vault (a sub-list of a
//   vaulted list unsecured alone): it is left as an open row under a parent
//   that exists only while the vault is open;
// - the rules of the tests above: one field per row, children only under
//   rows never deleted, a deleted row only compared as gone: deleted on one
//   device, it may be missing on the other, as a tombstone goes along with
//   its container when the vault's rows are purged.

class VaultMovesConvergenceTest : public VaultConvergenceTest {
 protected:
  static constexpr int kMoveSteps = 64;
  static constexpr std::int64_t kNever = INT64_MAX;

  // The server sequence numbers while a row was a member: after `from` and
  // up to `to`; `secured` ends the operations of the securing itself.
  struct Span {
    std::string uuid;
    std::int64_t from;
    std::int64_t secured;
    std::int64_t to = kNever;
  };
  // What the run knows of a row across its uuids: the texts given to it and
  // when it was a member.
  struct Chain {
    std::vector<std::string> texts;
    std::vector<Span> spans;
  };
  struct Container {
    std::string type;
    std::string uuid;
  };

  Device& other(const Device& d) { return index(d) == 0 ? devices[1] : devices[0]; }

  static bool vaulted(const Connection& c, const std::string& uuid) {
    return c.query_row<std::int64_t>("SELECT COUNT(*) FROM vault_blobs WHERE uuid = ?1 AND deleted_at IS NULL", {uuid})
               .value_or(0) > 0;
  }
  static bool is_live(const Connection& c, std::string_view table, const std::string& uuid) {
    return c.query_row<std::int64_t>(
                fmt::format("SELECT COUNT(*) FROM {} WHERE uuid = ?1 AND deleted_at IS NULL", table), {uuid})
               .value_or(0) > 0;
  }
  // The device may change the row: it is live there, and its vault open.
  bool touchable(Device& d, std::string_view table, const std::string& uuid) {
    const auto& c = *lock_db(*d.slot).conn();
    return is_live(c, table, uuid) && (unlocked[index(d)] || !vaulted(c, uuid));
  }
  static std::string parent_list(const Connection& c, const std::string& uuid) {
    return c.query_row<std::string>(
                "SELECT COALESCE((SELECT p.uuid FROM lists p WHERE p.id = l.parent_id), '') FROM lists l "
                "WHERE l.uuid = ?1",
                {uuid})
        .value_or("");
  }

  // A new row, which the device has just made with `text` in it.
  void born(const Connection& c, std::string_view table, std::int64_t id, Edit edit, const std::string& text) {
    created(c, table, id, edit);
    const std::string uuid = uuid_of(c, table, id);
    chains[uuid].texts.push_back(text);
    if (vaulted(c, uuid)) chains[uuid].spans.push_back(Span{uuid, 0, 0});
  }
  // A row set up before the vault holds anything; `kept` ones are never
  // deleted.
  void plain(const Connection& c, std::string_view table, std::int64_t id, Edit edit, bool kept = false) {
    created(c, table, id, edit);
    if (kept) keep.insert(uuid_of(c, table, id));
  }

  // The row now lives under `to`.
  void rekey(const std::string& from, const std::string& to) {
    expected[to] = expected.at(from);
    expected.erase(from);
    if (auto chain = chains.extract(from)) {
      chain.key() = to;
      chains.insert(std::move(chain));
    }
    if (keep.erase(from) > 0) keep.insert(to);
    for (Container& c : containers) {
      if (c.uuid == from) c.uuid = to;
    }
    for (std::string* uuid : {&open_list, &loose_page, &stray_page, &open_shelf}) {
      if (*uuid == from) *uuid = to;
    }
  }

  // After a change of membership on `d`, whose operations the server stored
  // after `from` and up to `to`: rows moved out follow their new uuids, and
  // the members' spans open and close.
  void follow(Device& d, std::int64_t from, std::int64_t to) {
    const auto& c = *lock_db(*d.slot).conn();
    std::vector<std::pair<std::string, std::string>> moved;
    for (const auto& [uuid, row] : expected) {
      if (id_of(c, row.table, uuid) != -1) continue;
      const std::string fresh = vaults::resolve_remapped_uuid(uuid);
      if (fresh != uuid && id_of(c, row.table, fresh) != -1) moved.emplace_back(uuid, fresh);
    }
    for (const auto& [old_uuid, fresh] : moved) {
      auto& spans = chains[old_uuid].spans;
      if (!spans.empty() && spans.back().to == kNever) spans.back().to = from;
      rekey(old_uuid, fresh);
    }
    for (const auto& [uuid, row] : expected) {
      if (!is_live(c, row.table, uuid)) continue;
      auto& spans = chains[uuid].spans;
      const bool open = !spans.empty() && spans.back().to == kNever;
      const bool member = vaulted(c, uuid);
      if (member && !open) spans.push_back(Span{uuid, from, to});
      if (!member && open) spans.back().to = from;
    }
  }

  // A change of membership on `d`, made once the other device has pushed
  // and `d` has pulled, and pulled by the other device right after.
  template <class F>
  void settled(Device& d, F change) {
    Device& peer = other(d);
    as(peer);
    push(peer);
    as(d);
    push(d);
    vault_pull(d);
    if (HasFailure()) return;
    const std::int64_t from = server_seq();
    as(d);
    if (!change()) return;
    push(d);
    const std::int64_t to = server_seq();
    follow(d, from, to);
    vault_pull(peer);
  }

  // Secures or unsecures a container, or moves a task, a page or a list
  // into or out of a vaulted parent, on `d`, whose vault is open. Answers
  // whether it changed anything.
  bool change_membership(Device& d, std::mt19937& rng) {
    const auto& c = *lock_db(*d.slot).conn();
    clock.stamp(c);
    const auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
    switch (rng() % 6) {
      case 0:
      case 1: {
        const Container box = containers[rng() % containers.size()];
        const std::string table(calyra_core::vault_members::snapshot_table_for(box.type).value_or(""));
        if (!is_live(c, table, box.uuid)) return false;
        if (!vaulted(c, box.uuid)) {
          auto secured = vaults::secure_container(c, vault_uuid, box.type, box.uuid);
          EXPECT_TRUE(secured) << secured.error().display();
          return true;
        }
        const std::string parent = box.type == "list" ? parent_list(c, box.uuid) : "";
        if (!parent.empty() && vaulted(c, parent)) return false;
        auto opened = vaults::unsecure_container(c, vault_uuid, box.type, box.uuid);
        EXPECT_TRUE(opened) << opened.error().display();
        return true;
      }
      case 2: {
        const auto tasks = live(d, "tasks");
        if (tasks.empty()) return false;
        const auto& [id, uuid] = tasks[rng() % tasks.size()];
        const std::string list = pick(lists());
        if (!is_live(c, "lists", list) || c.query_row<std::int64_t>("SELECT list_id FROM tasks WHERE id = ?1", {id})
                                                  .value_or(-1) == id_of(c, "lists", list)) {
          return false;
        }
        must(m::move_task(c, id, id_of(c, "lists", list)));
        return true;
      }
      case 3: {
        auto pages = live(d, "note_pages");
        std::erase_if(pages, [&](const auto& p) { return keep.contains(p.second) && p.second != stray_page; });
        if (pages.empty()) return false;
        const auto id = pages[rng() % pages.size()].first;
        const std::string to = pick({containers[kDiary].uuid, loose_page, ""});
        const auto parent = to.empty() ? std::nullopt : std::optional(id_of(c, "note_pages", to));
        if (parent && !is_live(c, "note_pages", to)) return false;
        if (c.query_row<std::int64_t>("SELECT COALESCE(parent_id, -1) FROM note_pages WHERE id = ?1", {id})
                .value_or(-1) == parent.value_or(-1)) {
          return false;
        }
        must(m::set_note_page_parent(c, id, parent));
        return true;
      }
      case 4: {
        const auto pages = live(d, "saved_pages");
        if (pages.empty()) return false;
        const auto id = pages[rng() % pages.size()].first;
        const std::string to = rng() % 2 ? containers[kShelf].uuid : open_shelf;
        const auto shelf = id_of(c, "reading_lists", to);
        if (!is_live(c, "reading_lists", to) ||
            c.query_row<std::int64_t>("SELECT reading_list_id FROM saved_pages WHERE id = ?1", {id}).value_or(-1) ==
                shelf) {
          return false;
        }
        must(m::move_saved_page(c, id, shelf));
        return true;
      }
      default: {
        const std::string list = containers[rng() % 2 ? kSub : kSpare].uuid;
        const std::string to = pick({containers[kPlans].uuid, open_list, ""});
        if (!is_live(c, "lists", list) || parent_list(c, list) == to) return false;
        if (to.empty()) {
          must(m::reorder_list(c, id_of(c, "lists", list), id_of(c, "lists", open_list), false));
        } else {
          must(m::move_list_into(c, id_of(c, "lists", list), id_of(c, "lists", to)));
        }
        return true;
      }
    }
  }

  // The lists a task may go to.
  std::vector<std::string> lists() const {
    return {containers[kPlans].uuid, containers[kSub].uuid, containers[kSpare].uuid, open_list};
  }

  // A new row under one of the parents that are never deleted, or an edit
  // or delete of a row, on `d`: whatever `d` can change with its vault open
  // or locked.
  void change_row(Device& d, std::mt19937& rng) {
    const int n = ++names;
    const std::string text = secret(n);
    const auto day = fmt::format("2099-04-{:02}", rng() % 28 + 1);
    const auto in = [&](std::string_view table, const std::string& uuid) { return touchable(d, table, uuid); };
    switch (rng() % 11) {
      case 0: {
        const std::string list = lists()[rng() % 4];
        const Edit edit = std::array{kTitle, kNotes, kCompletion}[rng() % 3];
        if (!in("lists", list)) return;
        on(d, [&](const Connection& c) {
          born(c, "tasks", must(m::add_task(c, id_of(c, "lists", list), text, std::nullopt, std::nullopt)), edit,
               text);
        });
        return;
      }
      case 1: {
        const std::string page = std::array{containers[kDiary].uuid, loose_page, stray_page}[rng() % 3];
        const auto position = static_cast<std::int64_t>(rng() % 5000);
        if (!in("note_pages", page)) return;
        on(d, [&](const Connection& c) {
          born(c, "note_blocks",
               must(m::add_note_block(c, testing::uuid_n(n), id_of(c, "note_pages", page), "paragraph",
                                      R"({"text":")" + text + R"("})", text, position)),
               kBlock, text);
        });
        return;
      }
      case 2: {
        const std::string page =
            std::array{containers[kDiary].uuid, loose_page, stray_page, std::string()}[rng() % 4];
        if (!page.empty() && !in("note_pages", page)) return;
        on(d, [&](const Connection& c) {
          const auto parent = page.empty() ? std::nullopt : std::optional(id_of(c, "note_pages", page));
          born(c, "note_pages", must(m::add_note_page(c, parent, text, "page", std::nullopt)), kTitle, text);
        });
        return;
      }
      case 3: {
        const std::string project = containers[kProject].uuid;
        if (!in("projects", project)) return;
        on(d, [&](const Connection& c) {
          born(c, "project_items",
               must(m::add_project_item(c, id_of(c, "projects", project), std::nullopt, text, std::nullopt,
                                        std::nullopt, std::nullopt, false, 0, std::nullopt)),
               kName, text);
        });
        return;
      }
      case 4: {
        const std::string calendar = containers[kCalendar].uuid;
        if (!in("calendars", calendar)) return;
        on(d, [&](const Connection& c) {
          born(c, "events", must(m::add_event(c, id_of(c, "calendars", calendar), text, day, day, true)), kWhole,
               text);
        });
        return;
      }
      case 5: {
        const std::string shelf = rng() % 2 ? containers[kShelf].uuid : open_shelf;
        if (!in("reading_lists", shelf)) return;
        on(d, [&](const Connection& c) {
          born(c, "saved_pages",
               must(m::add_saved_page(c, id_of(c, "reading_lists", shelf), "https://example.com/" + text, text)),
               kCompletion, text);
        });
        return;
      }
      default:
        edit_row(d, rng, text, day);
    }
  }

  void edit_row(Device& d, std::mt19937& rng, const std::string& text, const std::string& day) {
    constexpr std::array<std::string_view, 11> kEdited{
        "tasks",         "tasks",       "note_blocks", "note_pages",  "project_items", "project_links",
        "saved_pages",   "events",      "lists",       "projects",    "reading_lists"};
    const std::string_view table = kEdited[rng() % kEdited.size()];
    auto rows = live(d, table);
    std::erase_if(rows, [&](const auto& row) { return !touchable(d, table, row.second); });
    if (rows.empty()) return;
    const auto& [id, uuid] = rows[rng() % std::min<std::size_t>(rows.size(), 2)];
    const bool erase = rng() % 4 == 0 && !keep.contains(uuid) && table != "lists" && table != "projects" &&
                       table != "reading_lists" && table != "project_links";
    const bool flag = rng() % 2 == 0;
    const auto position = static_cast<std::int64_t>(rng() % 5000);
    const auto lag = static_cast<std::int64_t>(rng() % 9);
    const auto is = [&](const Edit& e) { return std::string_view(expected.at(uuid).edit.column) == e.column; };
    if (is(kWhole) && !erase) return;
    on(d, [&](const Connection& c) {
      if (table == "tasks") {
        change_task(c, id, uuid, erase, text, flag);
      } else if (table == "note_blocks") {
        must(erase ? m::delete_note_block(c, id)
                   : m::update_note_block(c, id, R"({"text":")" + text + R"("})", text, "paragraph", position));
      } else if (table == "note_pages") {
        must(erase ? m::delete_note_page(c, id) : m::set_note_page_title(c, id, text));
      } else if (table == "project_items") {
        must(erase ? m::delete_project_item(c, id) : m::set_project_item_name(c, id, text));
      } else if (table == "project_links") {
        must(m::set_project_link_lag(c, id, lag));
      } else if (table == "saved_pages") {
        must(erase ? m::delete_saved_page(c, id)
                   : m::set_page_completed(c, id, flag, flag ? std::optional(day) : std::nullopt));
      } else if (table == "events") {
        must(m::delete_event(c, id));
      } else if (table == "lists") {
        must(m::rename_task_list(c, id, text));
      } else if (table == "projects") {
        must(m::set_project_name(c, id, text));
      } else {
        must(m::rename_reading_list(c, id, text));
      }
      edited(c, uuid);
      if (erase || table == "events") expected.at(uuid).deleted = true;
      if (table != "project_links") chains[uuid].texts.push_back(text);
    });
  }

  // Both devices' live blobs.
  std::vector<std::string> live_blobs(Device& d) {
    auto uuids = lock_db(*d.slot).conn()->query_map(
        "SELECT uuid FROM vault_blobs WHERE deleted_at IS NULL ORDER BY uuid", {},
        [](const Row& r) { return r.get<std::string>(0); });
    EXPECT_TRUE(uuids) << uuids.error().display();
    return uuids.value_or(std::vector<std::string>{});
  }

  enum Box : std::size_t { kPlans, kSub, kSpare, kDiary, kProject, kCalendar, kShelf };
  std::vector<Container> containers;  // in Box order
  std::string open_list;               // never vaulted
  std::string loose_page;              // never vaulted
  std::string stray_page;              // moved with a sub-page under it
  std::string open_shelf;              // never vaulted
  std::set<std::string> keep;          // rows never deleted
  std::map<std::string, Chain> chains;  // by current uuid
};

TEST_P(VaultMovesConvergenceTest, MembersMovingInAndOutEndTheSameOnBothDevicesAndNeverInTheClear) {
  std::mt19937 rng(GetParam());
  on(devices[0], [&](const Connection& c) {
    make_vault(c);
    // A tick per container: the operations of one tick are stamped a
    // millisecond apart, and the next tick must come after all of them.
    const auto list = [&](std::string_view name, std::optional<std::int64_t> parent) {
      clock.stamp(c);
      const auto id = must(m::add_task_list(c, name, parent, "list"));
      plain(c, "lists", id, kName, true);
      plain(c, "tasks", must(m::add_task(c, id, fmt::format("{} task", name), std::nullopt, std::nullopt)), kTitle);
      return id;
    };
    const auto plans = list("Plans", std::nullopt);
    const auto sub = list("Sub", plans);
    const auto spare = list("Spare", std::nullopt);
    open_list = uuid_of(c, "lists", list("Open", std::nullopt));
    const auto page = [&](std::string_view title) {
      clock.stamp(c);
      const auto id = must(m::add_note_page(c, std::nullopt, title, "page", std::nullopt));
      plain(c, "note_pages", id, kTitle, true);
      plain(c, "note_blocks", must(m::add_note_block(c, calyra_core::new_uuid(), id, "paragraph", "{}", "", 0)),
            kBlock);
      return id;
    };
    const auto diary = page("Diary");
    loose_page = uuid_of(c, "note_pages", page("Loose"));
    const auto stray = page("Stray");
    stray_page = uuid_of(c, "note_pages", stray);
    plain(c, "note_pages", must(m::add_note_page(c, stray, "Leaf", "page", std::nullopt)), kTitle, true);
    clock.stamp(c);
    const auto project = must(m::add_project(c, "Plan"));
    plain(c, "projects", project, kName);
    std::vector<std::int64_t> items;
    for (const char* name : {"Design", "Build"}) {
      items.push_back(must(m::add_project_item(c, project, std::nullopt, name, std::nullopt, std::nullopt,
                                               std::nullopt, false, 0, std::nullopt)));
      plain(c, "project_items", items.back(), kName, true);
    }
    plain(c, "project_links", must(m::add_project_link(c, items[0], items[1], 1)), kLag);
    clock.stamp(c);
    const auto calendar = must(m::add_calendar(c, "Home", std::nullopt));
    plain(c, "calendars", calendar, kWhole);
    plain(c, "events", must(m::add_event(c, calendar, "Trip", "2099-03-01", "2099-03-01", true)), kWhole);
    clock.stamp(c);
    const auto shelf = must(m::add_reading_list(c, "Later"));
    plain(c, "reading_lists", shelf, kName);
    plain(c, "saved_pages", must(m::add_saved_page(c, shelf, "https://example.com/a", "A")), kCompletion);
    const auto open = must(m::add_reading_list(c, "Open shelf"));
    open_shelf = uuid_of(c, "reading_lists", open);
    plain(c, "reading_lists", open, kName, true);
    plain(c, "saved_pages", must(m::add_saved_page(c, open, "https://example.com/b", "B")), kCompletion);
    using Box = std::tuple<const char*, const char*, std::int64_t>;
    for (const auto& [type, table, id] :
         std::array{Box{"list", "lists", plans}, Box{"list", "lists", sub}, Box{"list", "lists", spare},
                    Box{"note_page", "note_pages", diary}, Box{"project", "projects", project},
                    Box{"calendar", "calendars", calendar}, Box{"reading_list", "reading_lists", shelf}}) {
      containers.push_back(Container{type, uuid_of(c, table, id)});
    }
  });
  vault_exchange();
  const std::int64_t start = server_seq();
  lock_or_unlock(devices[1]);

  for (int step = 0; step < kMoveSteps && !HasFailure(); ++step) {
    Device& d = devices[rng() % 2];
    as(d);
    const auto roll = rng() % 20;
    if (roll < 9) {
      for (auto burst = rng() % 3 + 1; burst-- > 0;) change_row(d, rng);
    } else if (roll < 12) {
      push(d);
    } else if (roll < 14) {
      vault_pull(d);
    } else if (roll < 15) {
      vault_pull_again(d);
    } else if (roll < 16) {
      lock_or_unlock(d);
    } else if (unlocked[index(d)]) {
      settled(d, [&] {
        for (int attempt = 0; attempt < 4; ++attempt) {
          if (change_membership(d, rng)) return true;
        }
        return false;
      });
    }
  }
  open_on_both_and_exchange();
  if (HasFailure()) return;

  EXPECT_EQ(live_blobs(devices[0]), live_blobs(devices[1]));
  {
    auto first_db = lock_db(*devices[0].slot);
    auto second_db = lock_db(*devices[1].slot);
    const auto live_rows = [](const Connection& c, const SyncedTable& table) {
      auto rows = synced_rows(c, table);
      std::erase_if(rows, [](const std::string& row) { return row.ends_with(" deleted"); });
      return rows;
    };
    for (const auto& table : kTables) {
      if (table.name == "sections" || table.name == "note_tags") continue;
      EXPECT_EQ(live_rows(*first_db.conn(), table), live_rows(*second_db.conn(), table)) << table.name;
    }
    for (const auto& table : kMoreTables) {
      if (table.name != "calendars" && table.name != "events" && !table.name.starts_with("project")) continue;
      EXPECT_EQ(live_rows(*first_db.conn(), table), live_rows(*second_db.conn(), table)) << table.name;
    }
    for (const auto& [uuid, row] : expected) {
      for (const Connection* c : {first_db.conn(), second_db.conn()}) {
        const std::string value = field_of(*c, row, uuid);
        if (row.deleted) {
          EXPECT_TRUE(value == "deleted" || value == "missing") << row.table << " " << uuid << ": " << value;
        } else {
          EXPECT_EQ(value, row.value) << row.table << " " << uuid;
        }
      }
    }
  }

  const auto ops = server_query<std::pair<std::int64_t, std::array<std::string, 4>>>(
      "SELECT seq, entity_type, entity_uuid, operation, COALESCE(value, '') FROM operations "
      "WHERE user_id = ?1 AND seq > ?2 ORDER BY seq",
      start, [](const Row& r) {
        return std::pair(r.get<std::int64_t>(0), std::array{r.get<std::string>(1), r.get<std::string>(2),
                                                            r.get<std::string>(3), r.get<std::string>(4)});
      });
  for (const auto& [seq, op] : ops) {
    const auto& [type, uuid, operation, value] = op;
    if (type == "vault" || type == "vault_blob") continue;
    for (const auto& [now, chain] : chains) {
      for (const Span& span : chain.spans) {
        if (seq <= span.from || seq > span.to) continue;
        const bool securing = operation == "delete" && seq <= span.secured;
        EXPECT_TRUE(uuid != span.uuid || securing) << seq << " " << type << " " << operation << " " << uuid;
        for (const std::string& text : chain.texts) {
          EXPECT_EQ(value.find(text), std::string::npos) << seq << " " << type << " " << operation << " " << uuid
                                                         << ": " << text;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, VaultMovesConvergenceTest, ::testing::Values(284u, 291u));

// Mail across two devices. The stand-in server connects two accounts over
// a small mailbox (folders Archive, Inbox and Sent, one message with an
// attachment) and announces them as its own operations; both devices then
// mark messages read or starred, move them among their account's folders,
// delete them, set folders' offline policies, and write, edit, queue and
// delete drafts. A queued draft the server sends puts a new message in the
// account's Sent folder, which the devices then edit too. After a last
// exchange both databases must hold the same accounts, folders, messages,
// attachments and drafts, and every edited field its latest edit.
//
// What the generator keeps away from, under the rules of the first test and
// these:
// - one field per row here too: a message's read flag, its star or its
//   folder; a draft's content or its send state; a folder's offline policy;
// - deleting accounts (only the server does, on a disconnect; no mutation
//   deletes a folder): the cascade tombstones the drafts the device holds,
//   while a draft written on it before the delete reached it is dropped on
//   the other device, whose account is gone by then, so the one device keeps
//   a tombstone the other never stores;
// - the server's answers to a queued draft: it stamps its operations with
//   its own clock, which is behind the run's, so its "sending" and "sent"
//   lose to the queue on both devices alike and a draft's send state is
//   compared as the devices left it.
constexpr SyncedTable kMailTables[] = {
    {"email_accounts",
     "quote(r.provider) || ' ' || quote(r.email_address) || ' ' || quote(r.display_name) || ' ' || r.status || ' ' || "
     "r.position"},
    {"email_folders",
     "quote(r.name) || ' ' || r.kind || ' ' || r.offline_policy || ' ' || quote(r.offline_limit) || ' ' || "
     "r.position || ' ' || r.unread_count || ' ' || r.total_count || ' ' || "
     "(SELECT a.uuid FROM email_accounts a WHERE a.id = r.account_id)"},
    {"email_messages",
     "quote(r.provider_message_id) || ' ' || quote(r.subject) || ' ' || quote(r.snippet) || ' ' || r.is_read || "
     "' ' || r.is_starred || ' ' || r.has_attachments || ' ' || r.body_status || ' ' || "
     "(SELECT a.uuid FROM email_accounts a WHERE a.id = r.account_id) || ' ' || "
     "(SELECT f.uuid FROM email_folders f WHERE f.id = r.folder_id)"},
    {"email_attachments",
     "quote(r.filename) || ' ' || quote(r.mime) || ' ' || r.size_bytes || ' ' || "
     "(SELECT m.uuid FROM email_messages m WHERE m.id = r.message_id)"},
    {"email_drafts",
     "quote(r.subject) || ' ' || quote(r.to_addrs) || ' ' || quote(r.cc_addrs) || ' ' || quote(r.bcc_addrs) || ' ' || "
     "quote(r.body_text) || ' ' || quote(r.body_html) || ' ' || r.reply_kind || ' ' || r.status || ' ' || "
     "quote(r.send_error) || ' ' || (SELECT a.uuid FROM email_accounts a WHERE a.id = r.account_id)"},
};

constexpr Edit kRead{"is_read"};
constexpr Edit kStarred{"is_starred"};
constexpr Edit kFolder{"(SELECT f.uuid FROM email_folders f WHERE f.id = folder_id)"};
constexpr Edit kContent{"subject || ' ' || to_addrs || ' ' || body_text || ' ' || body_html"};
constexpr Edit kSendState{"status || ' ' || COALESCE(send_error, '-')"};
constexpr Edit kPolicy{"offline_policy || ' ' || COALESCE(offline_limit, '-')"};

class MailConvergenceTest : public SyncConvergenceTest {
 protected:
  // The mailbox anew for each seed: connecting takes it as it is, and each
  // sent draft leaves a message file in it.
  void SetUp() override {
    namespace fs = std::filesystem;
    const fs::path box = server->state_dir() / "mailbox";
    fs::remove_all(box);
    for (const char* folder : {"Archive", "Inbox", "Sent"}) fs::create_directories(box / folder);
    for (int n = 1; n <= 4; ++n) {
      std::ofstream(box / "Inbox" / fmt::format("{}.eml", n), std::ios::binary)
          << fmt::format("From: Dan <dan@example.com>\r\nTo: me@example.com\r\nSubject: Note {}\r\n"
                         "Date: 0{} Mar 2026 09:00:00 +0000\r\n\r\nLine {}.\r\n",
                         n, n, n);
    }
    std::ofstream(box / "Archive" / "5.eml", std::ios::binary)
        << "From: Ann <ann@example.com>\r\nTo: me@example.com\r\nSubject: Report\r\n"
           "Date: Tue, 03 Mar 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
           "--b1\r\nContent-Type: text/plain\r\n\r\nNumbers.\r\n"
           "--b1\r\nContent-Type: text/csv; name=\"q1.csv\"\r\n"
           "Content-Disposition: attachment; filename=\"q1.csv\"\r\n\r\na,b\r\n--b1--\r\n";
    SyncConvergenceTest::SetUp();
  }

  // Connects an account of `provider` as the user's browser finishes it.
  void connect(const std::string& provider) {
    const api::ApiClient& client = *devices[0].api;
    auto started = api::authorized_call(
        client, api::Call{.method = "POST", .path = "/api/mail/oauth/" + provider + "/start", .json_body = "{}"});
    ASSERT_TRUE(started) << started.error().display();
    auto url = api::parse_oauth_start_response(started->body);
    ASSERT_TRUE(url) << started->body;
    http::Request visit;
    visit.url = url->auth_url;
    auto visited = api::send_signed(client, visit);
    ASSERT_TRUE(visited) << visited.error().display();
    ASSERT_EQ(visited->status, 200) << visited->body;
  }

  // Gives every live folder and message the device holds that the run has
  // not met yet its one field, as the server made it.
  void meet_new_rows(Device& d, std::mt19937& rng) {
    auto guard = lock_db(*d.slot);
    const Connection& c = *guard.conn();
    for (const std::string_view table : {"email_folders", "email_messages"}) {
      auto uuids = c.query_map(fmt::format("SELECT uuid FROM {} WHERE deleted_at IS NULL ORDER BY id", table), {},
                               [](const Row& r) { return r.get<std::string>(0); });
      ASSERT_TRUE(uuids) << uuids.error().display();
      for (const std::string& uuid : *uuids) {
        if (expected.contains(uuid)) continue;
        const Edit edit = table == "email_folders" ? kPolicy : std::array{kRead, kStarred, kFolder}[rng() % 3];
        expected[uuid] = Expected{table, edit, ""};
        edited(c, uuid);
      }
    }
  }

  // The local ids of `sql`'s rows on the device, for one parameter.
  std::vector<std::int64_t> ids(Device& d, std::string_view sql, calyra_core::sql::Params params) {
    auto rows = lock_db(*d.slot).conn()->query_map(sql, params, [](const Row& r) { return r.get<std::int64_t>(0); });
    EXPECT_TRUE(rows) << rows.error().display();
    return rows.value_or(std::vector<std::int64_t>{});
  }

  // One random mutation on `d`: a new draft, an edit or delete of a draft
  // or (most often) a message, or a folder's offline policy.
  void mutate(Device& d, std::mt19937& rng) {
    meet_new_rows(d, rng);
    const int n = ++names;
    const std::string name = fmt::format("m{}", n);
    const bool flag = rng() % 2 == 0;
    const bool erase = rng() % 8 == 0;
    const auto roll = rng() % 9;
    const std::string_view table = roll < 3 ? "email_drafts" : roll == 3 ? "email_folders" : "email_messages";
    if (roll == 0 || (roll < 3 && live(d, table).empty())) {
      const auto accounts = ids(d, "SELECT id FROM email_accounts WHERE deleted_at IS NULL ORDER BY uuid", {});
      ASSERT_FALSE(accounts.empty());
      const auto account = accounts[rng() % accounts.size()];
      const Edit edit = rng() % 2 ? kContent : kSendState;
      on(d, [&](const Connection& c) {
        m::NewEmailDraft draft;
        draft.account_id = account;
        draft.subject = name;
        draft.to_addrs = R"(["Ann <ann@example.com>"])";
        draft.body_text = "text " + name;
        created(c, "email_drafts", must(m::add_email_draft(c, draft)), edit);
      });
      return;
    }
    auto rows = live(d, table);
    if (rows.empty()) return;
    // The rows of one of the table's edits, so that every edit is made.
    const char* kind = expected.at(rows[rng() % rows.size()].second).edit.column;
    std::erase_if(rows, [&](const auto& row) { return expected.at(row.second).edit.column != kind; });
    const auto& [id, uuid] = rows[rng() % std::min<std::size_t>(rows.size(), 2)];
    const char* field = expected.at(uuid).edit.column;
    const auto is = [&](const Edit& e) { return std::string_view(field) == e.column; };
    // A move goes to a folder of the message's own account.
    const auto folders = is(kFolder) ? ids(d,
                                           "SELECT f.id FROM email_folders f JOIN email_messages m ON "
                                           "m.account_id = f.account_id WHERE m.id = ?1 AND f.deleted_at IS NULL "
                                           "ORDER BY f.uuid",
                                           {id})
                                     : std::vector<std::int64_t>{};
    const auto folder = folders.empty() ? -1 : folders[rng() % folders.size()];
    const auto limit = rng() % 3 == 0 ? std::nullopt : std::optional<std::int64_t>(rng() % 50);
    on(d, [&](const Connection& c) {
      if (table == "email_drafts") {
        m::EmailDraftContent content;
        content.to_addrs = fmt::format(R"(["{} <{}@example.com>"])", name, name);
        content.subject = "Re " + name;
        content.body_text = "text " + name;
        content.body_html = "<p>" + name + "</p>";
        must(erase          ? m::delete_email_draft(c, id)
             : is(kContent) ? m::update_email_draft_content(c, id, content)
                            : m::queue_email_draft_send(c, id));
      } else if (table == "email_folders") {
        must(m::set_email_folder_offline_policy(c, id, flag ? "offline" : "online", limit));
      } else {
        must(erase          ? m::delete_email_message(c, id)
             : is(kRead)    ? m::set_email_message_read(c, id, flag)
             : is(kStarred) ? m::set_email_message_starred(c, id, flag)
                            : m::move_email_message(c, id, folder));
      }
      edited(c, uuid);
    });
  }
};

TEST_P(MailConvergenceTest, TwoDevicesEndWithTheSameMailAndEveryLatestEdit) {
  std::mt19937 rng(GetParam());
  for (const char* provider : {"gmail", "outlook"}) connect(provider);
  run(rng, kSteps, [&](Device& d) { mutate(d, rng); });
  expect_converged(kMailTables);
}

INSTANTIATE_TEST_SUITE_P(Seeds, MailConvergenceTest, ::testing::Values(51u, 52u));

}  // namespace
}  // namespace calyra_app_shared::sync_engine
