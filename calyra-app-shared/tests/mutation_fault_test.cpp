// Every family of local mutations with the database failing at each of its
// statements in turn, the way a full disk or an I/O error fails it (the
// whole transaction may be gone, not only the statement): the mutation
// either ends as a run without the failure does, or fails and leaves the
// database exactly as it was. Rows in an unlocked vault go through the real
// vault hook, which seals them again or prunes their blobs.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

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
#include "calyra_app_shared/vaults/containers.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_core/db.h"
#include "support/mail_rows.h"
#include "support/mutation_db.h"
#include "support/statement_fault.h"
#include "support/sync_test.h"

namespace calyra_app_shared::testing {
namespace {

namespace m = calyra_app_shared::mutations;
using calyra_core::sql::Connection;

// One mutation under test: its error text, or "ok".
struct Case {
  // Goes into SCOPED_TRACE, so a failed check deep in the walk still tells which mutation was
  // running.
  const char* name;
  // Run once without a failure and then once for each statement of that clean run, each time on
  // the restored fixture. It must therefore keep nothing between calls and build its arguments
  // afresh.
  std::function<std::string()> run;
};

// SetUp builds one populated database, and walk() copies it back between runs. Because the copy
// restores the rows with their ids, the ids kept in the members stay valid through the whole walk,
// whatever a case deleted.
class MutationFaultTest : public ::testing::Test {
 protected:
  // In memory: the walk puts the whole file back before every run.
  const Connection& conn() const { return db; }

  // Rows are first made as ordinary open rows and their containers are secured at the very end.
  // The uuids that the cases and the vault calls need are read before that. A row added after the
  // secured() calls would already go through the vault hook.
  void SetUp() override {

    // Child sits below Plans, and Plans also has sections, a task with a subtask, and a recurring
    // task. Deleting Plans thus runs through many dependent rows, which gives the walk many places
    // to fail.
    plans = must(m::add_task_list(conn(), "Plans", std::nullopt, "list"));
    child = must(m::add_task_list(conn(), "Child", plans, "list"));
    other = must(m::add_task_list(conn(), "Other", std::nullopt, "list"));
    now = must(m::add_section(conn(), plans, "Now"));
    later = must(m::add_section(conn(), plans, "Later"));
    t1 = must(m::add_task(conn(), plans, "one", now, std::nullopt));
    t2 = must(m::add_subtask(conn(), t1, "one's child"));
    t3 = must(m::add_task(conn(), plans, "three", now, std::nullopt));
    must(m::add_task(conn(), child, "in child", std::nullopt, std::nullopt));
    // The "complete recurring" case needs a task with a rule, and t3 is the one that has it.
    must(m::set_recurrence(conn(), t3, R"({"freq":"daily"})"));

    // Secret is an ordinary list up to the secured() call below, so its section and tasks are
    // added here like those of any open list.
    secret = must(m::add_task_list(conn(), "Secret", std::nullopt, "list"));
    s_section = must(m::add_section(conn(), secret, "Hidden"));
    s1 = must(m::add_task(conn(), secret, "hidden one", s_section, std::nullopt));
    s2 = must(m::add_subtask(conn(), s1, "hidden child"));
    // Tasks s3 and s4 both have no section, which makes them siblings for the "vaulted: reorder"
    // case, while s1 and s2 form a parent and child inside a section.
    s3 = must(m::add_task(conn(), secret, "hidden three", std::nullopt, std::nullopt));
    s4 = must(m::add_task(conn(), secret, "hidden four", std::nullopt, std::nullopt));

    page = must(m::add_note_page(conn(), std::nullopt, "Page", "page", std::nullopt));
    sub_page = must(m::add_note_page(conn(), page, "Sub", "page", std::nullopt));
    // Block uuids come from the caller, not from the mutation. The fixture takes uuid_n 1 to 3,
    // and the "vaulted: add block" case takes 8, so a new case must pick a number not yet used.
    block = must(m::add_note_block(conn(), uuid_n(1), page, "paragraph", "{}", "first words", 0));
    must(m::add_note_block(conn(), uuid_n(2), sub_page, "paragraph", "{}", "sub words", 0));
    attachment = must(m::add_note_attachment(conn(), page, "text/plain", "a.txt", bytes));
    hidden_page = must(m::add_note_page(conn(), std::nullopt, "Hidden page", "page", std::nullopt));
    hidden_block = must(m::add_note_block(conn(), uuid_n(3), hidden_page, "paragraph", "{}", "hidden words", 0));
    // The tag is put on an open page and on the page that is secured later, so updating or
    // deleting it reaches both kinds of row in one mutation.
    tag = must(m::add_note_tag(conn(), "red", "#f00"));
    must(m::add_note_page_tag(conn(), page, tag));
    must(m::add_note_page_tag(conn(), hidden_page, tag));

    base = must(m::add_note_page(conn(), std::nullopt, "Base", "database", std::nullopt));
    table = must(m::add_note_db_table(conn(), base, "Books"));
    field = must(m::add_note_db_field(conn(), table, "Title", "text", "{}"));
    row = must(m::add_note_db_row(conn(), table, R"({"Title":"Dune"})"));
    view = must(m::add_note_db_view(conn(), base, "All", "table", "{}"));

    calendar = must(m::add_calendar(conn(), "Home", std::string("#0f0")));
    event = must(m::add_event(conn(), calendar, "Dinner", "2024-05-01 18:00", "2024-05-01 19:00", false));

    project = must(m::add_project(conn(), "Launch"));
    item = must(m::add_project_item(conn(), project, std::nullopt, "Design", std::nullopt, "2024-05-01",
                                    "2024-05-03", false, 0, std::nullopt));
    item2 = must(m::add_project_item(conn(), project, std::nullopt, "Build", std::nullopt, "2024-05-04",
                                     "2024-05-09", false, 0, std::nullopt));
    sub_item = must(m::add_project_item(conn(), project, item, "Sketch", std::nullopt, std::nullopt, std::nullopt,
                                        false, 0, std::nullopt));
    // Item now has a child, sub_item, and a link to item2. Deleting it therefore has to deal with
    // both, and a failure between those steps must undo them together.
    link = must(m::add_project_link(conn(), item, item2, 1));

    reading = must(m::add_reading_list(conn(), "Read"));
    reading2 = must(m::add_reading_list(conn(), "Later"));
    saved = must(m::add_saved_page(conn(), reading, "https://example.com/a", "A"));

    using namespace calyra_core::testing;
    // The account, folders and message come from the mail test helpers, while the draft below is
    // made through the mutation itself.
    account = insert_email_account(conn(), "me@example.com");
    inbox = insert_email_folder(conn(), account, "Inbox");
    archive = insert_email_folder(conn(), account, "Archive");
    message = insert_email_message(conn(), account, inbox, "2024-05-01 10:00:00");
    m::NewEmailDraft d;
    d.account_id = account;
    d.subject = "Hi";
    draft = must(m::add_email_draft(conn(), d));

    hidden_project = must(m::add_project(conn(), "Hidden plan"));
    h_item = must(m::add_project_item(conn(), hidden_project, std::nullopt, "Step", std::nullopt, "2024-05-01",
                                      "2024-05-02", false, 0, std::nullopt));
    h_item2 = must(m::add_project_item(conn(), hidden_project, std::nullopt, "Next", std::nullopt, "2024-05-03",
                                       "2024-05-04", false, 0, std::nullopt));
    h_link = must(m::add_project_link(conn(), h_item, h_item2, 0));
    hidden_calendar = must(m::add_calendar(conn(), "Hidden cal", std::nullopt));
    must(m::add_event(conn(), hidden_calendar, "Secret", "2024-05-01 08:00", "2024-05-01 09:00", false));
    hidden_reading = must(m::add_reading_list(conn(), "Hidden reads"));
    h_saved = must(m::add_saved_page(conn(), hidden_reading, "https://example.com/h", "H"));

    const auto uuid_of = [&](std::string_view sql, std::int64_t id) {
      return must(conn().query_row<std::string>(sql, {id}));
    };
    // Entity tags name their target by uuid and not by row id, so the two task uuids are kept.
    // Only the open task is tagged here: "remove entity tag" needs an existing tag, and "add
    // entity tag" needs a task without one.
    t1_uuid = uuid_of("SELECT uuid FROM tasks WHERE id = ?1", t1);
    s1_uuid = uuid_of("SELECT uuid FROM tasks WHERE id = ?1", s1);
    must(m::add_entity_tag(conn(), "task", t1_uuid, tag));

    // A vault each: a member's delete prunes every blob of its vault, which
    // makes a long walk.
    const auto secured = [&](std::string_view type, std::string_view sql, std::int64_t id) {
      auto made = vaults::create_vault(conn(), type, "pw", {"todo", "notes"}, {"argon2id", 8, 1, 1});
      // An ASSERT inside a lambda returns from the lambda alone, so SetUp would go on with the
      // next container. The fatal failure is still recorded, and gtest then skips the test body.
      ASSERT_TRUE(made) << made.error().display();
      // Noted before the container is secured, so TearDown removes the key even if the next step
      // fails.
      vault_uuids.push_back(made->uuid);
      auto r = vaults::secure_container(conn(), made->uuid, type, uuid_of(sql, id));
      ASSERT_TRUE(r) << r.error().display();
    };
    secured("list", "SELECT uuid FROM lists WHERE id = ?1", secret);
    secured("note_page", "SELECT uuid FROM note_pages WHERE id = ?1", hidden_page);
    secured("project", "SELECT uuid FROM projects WHERE id = ?1", hidden_project);
    secured("calendar", "SELECT uuid FROM calendars WHERE id = ?1", hidden_calendar);
    secured("reading_list", "SELECT uuid FROM reading_lists WHERE id = ?1", hidden_reading);
  }
  void TearDown() override {
    // Keys are removed by vault uuid without any connection, since they are not part of the
    // database. That is also why restore() can put the rows back without the vaults having to be
    // unlocked again.
    for (const std::string& uuid : vault_uuids) vaults::remove_key(uuid);
  }

  // Keeps a copy of the database / puts it back.
  void keep() {
    // The copy lives in a second in-memory connection, so nothing a case does to db can reach it.
    saved_db = Connection::open_in_memory().value();
    copy_database(db, *saved_db);
  }
  // The copy runs the other way, into the same db object, so references to the connection stay
  // good. It needs an earlier keep(), because saved_db is empty until then.
  void restore() { copy_database(*saved_db, db); }
  // A digest of the database file's bytes: equal digests, equal databases,
  // far cheaper than snapshots.
  std::size_t image() const {
    // With flags 0, sqlite3_serialize returns a fresh buffer that the caller owns, hence the
    // sqlite3_free below. The digest has to be computed before that call.
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(db.handle(), "main", &size, 0);
    // The length is passed explicitly because database pages contain zero bytes, at which a C
    // string would end.
    const std::size_t digest = std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)));
    sqlite3_free(bytes);
    return digest;
  }
  std::string snapshot() const { return database_snapshot(db); }

  // The database with what differs between two equal runs hidden: clock
  // stamps, the uuids the run made (named by their first appearance) and
  // sealed bytes (fresh nonces).
  std::string comparable(const std::string& before) {
    const std::string text = database_snapshot(db, {"ciphertext"});
    // Maps a uuid made by the run to its placeholder. It starts empty on each call, so the
    // numbering depends on the order of appearance in this text alone.
    std::map<std::string, std::string, std::less<>> names;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
      const std::string_view rest = std::string_view(text).substr(i);
      // The order of the three tests matters. A uuid starts with a run of 8 hex digits, which
      // base64_length would accept as a short word. Tested first, it would carry the scan past the
      // start of the uuid, which would then stay unmasked and differ between equal runs. A stamp
      // would be split in the same way after its 4 year digits.
      if (const std::size_t n = stamp_length(rest)) {
        out += "<time>";
        i += n;
      } else if (is_uuid(rest)) {
        const std::string_view u = rest.substr(0, 36);
        // A uuid already in the fixture stays readable, so a run that changed a different row than
        // the clean run did still shows up as a difference.
        if (before.find(u) != std::string::npos) {
          out += u;
        } else {
          // The name is formatted before the insertion, so the first new uuid becomes "<new 0>"
          // and the second "<new 1>". When a uuid comes up again, try_emplace keeps its first
          // name, so references between new rows remain comparable.
          out += names.try_emplace(std::string(u), fmt::format("<new {}>", names.size())).first->second;
        }
        i += 36;
      } else if (const std::size_t b = base64_length(rest); b >= 40) {
        // A run of 40 or more base64 characters, which is 30 bytes or more once decoded, is taken
        // as sealed data. A run of 39 is copied as it stands. Long plain words in a fixture would
        // be hidden too, so test texts should stay shorter.
        out += "<sealed>";
        i += b;
      } else {
        // A shorter word goes whole: nothing masked starts inside one.
        out += rest.substr(0, std::max<std::size_t>(b, 1));
        // A quote, space or other character outside the alphabet gives b = 0. Advancing by at
        // least 1 keeps the loop from standing still.
        i += std::max<std::size_t>(b, 1);
      }
    }
    return out;
  }
  // "YYYY-MM-DD HH:MM:SS" with optional fraction: its length, else 0.
  static std::size_t stamp_length(std::string_view s) {
    // A '0' stands for any digit and the other characters for themselves. The fixture's event
    // times, such as "2024-05-01 18:00", have 16 characters and no seconds, so they do not match
    // and remain compared.
    static constexpr std::string_view kShape = "0000-00-00 00:00:00";
    if (s.size() < kShape.size()) return 0;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
      // The cast is needed because isdigit is undefined for negative char values, which UTF-8
      // bytes can be.
      if (kShape[i] == '0' ? !std::isdigit(static_cast<unsigned char>(s[i])) : s[i] != kShape[i]) return 0;
    }
    std::size_t n = kShape.size();
    if (n < s.size() && s[n] == '.') {
      // The first increment steps over the dot, the later ones over the digits: a stamp ending in
      // ".123" gives 19 + 1 + 3 = 23. The loop body is empty on purpose, as all the work is in the
      // condition.
      while (++n < s.size() && std::isdigit(static_cast<unsigned char>(s[n]))) {
      }
    }
    return n;
  }
  static bool is_uuid(std::string_view s) {
    if (s.size() < 36) return false;
    for (std::size_t i = 0; i < 36; ++i) {
      // These are the dash positions of the 8-4-4-4-12 text form. Hex digits of either case pass,
      // and neither the version digits nor the character after the 36th are looked at.
      const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
      if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
  }
  static std::size_t base64_length(std::string_view s) {
    // Counts letters, digits, '+' and '/', then trailing '=' signs, so "QUI=" gives 4. The length
    // is not checked to be a multiple of 4; the caller decides by the length alone.
    std::size_t n = 0;
    while (n < s.size() && (std::isalnum(static_cast<unsigned char>(s[n])) || s[n] == '+' || s[n] == '/')) ++n;
    while (n < s.size() && s[n] == '=') ++n;
    return n;
  }

  // Each case alone on the fixture, with statement n failing for each n.
  void walk(const std::vector<Case>& cases) {
    keep();
    // Serves twice: as the state a failed mutation must leave behind, and as the text in which
    // comparable() looks up which uuids are old.
    const std::string untouched = snapshot();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Each case starts from the fixture and not from what the previous case left, so cases can
      // be added or reordered freely.
      restore();
      std::int64_t statements = 0;
      {
        // A failure at INT64_MAX is never reached, so this run only counts statements. The inner
        // scope ends the counter before comparable() runs statements of its own.
        StatementFault none(db, INT64_MAX);
        // A case has to succeed on the plain fixture first. Otherwise there would be neither an
        // end state to compare with nor a meaningful statement count.
        ASSERT_EQ(c.run(), "ok");
        statements = none.started();
      }
      const std::string done = comparable(untouched);
      restore();
      // Taken from the restored database rather than once for the whole walk, as equal rows do not
      // guarantee equal file bytes after a copy.
      std::size_t before = image();
      int failed = 0;
      // If the clean run started 5 statements, there are 5 runs here, with n from 0 to 4.
      for (std::int64_t n = 0; n < statements; ++n) {
        SCOPED_TRACE(fmt::format("statement {} of {} fails", n, statements));
        std::string result;
        {
          // The fault ends with this scope, so that the checks below and restore() work on a
          // database that answers normally again.
          StatementFault fault(db, n);
          result = c.run();
        }
        // A mutation may absorb a failed statement and still report success. It must then have
        // reached the same end state as the clean run, not merely a plausible one.
        if (result == "ok") {
          EXPECT_EQ(comparable(untouched), done);
        } else {
          ++failed;
          // A failed mutation must not leave its transaction open. The next run would otherwise
          // start inside it and no longer test its own rollback.
          EXPECT_TRUE(db.is_autocommit()) << result;
        }
        // A failure that left every byte as it was needs no copy put back
        // (nor the schema read again) before the next run.
        if (result == "ok" || image() != before) {
          if (result != "ok") {
            // Different bytes are not yet an error, since a rollback may leave the file laid out
            // differently. The full snapshot decides whether the contents are still the same.
            EXPECT_EQ(snapshot(), untouched) << result;
          }
          restore();
          before = image();
        }
        // EXPECT does not leave the function, so this stops the walk at the first bad statement.
        // The traces name the case and n, and later runs would mostly repeat the same report.
        if (HasFailure()) return;
      }
      // Guards against a walk that proves nothing: if no run reported an error, the fault never
      // took effect or the case swallows every one.
      EXPECT_GT(failed, 0);
    }
  }

  Connection db = calyra_core::db::init(Connection::open_in_memory().value()).value();
  // Empty until keep() runs at the start of walk().
  std::optional<Connection> saved_db;
  std::vector<std::string> vault_uuids;
  // Shared by the fixture's attachment and the "add attachment" case.
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  // The ids are 0 until SetUp fills them. The cases read them through the fixture when they run.
  std::int64_t plans = 0, child = 0, other = 0, now = 0, later = 0, t1 = 0, t2 = 0, t3 = 0;
  std::int64_t secret = 0, s_section = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  std::int64_t page = 0, sub_page = 0, block = 0, attachment = 0, hidden_page = 0, hidden_block = 0, tag = 0;
  std::int64_t base = 0, table = 0, field = 0, row = 0, view = 0, calendar = 0, event = 0;
  std::int64_t project = 0, item = 0, item2 = 0, sub_item = 0, link = 0, reading = 0, reading2 = 0, saved = 0;
  std::int64_t account = 0, inbox = 0, archive = 0, message = 0, draft = 0;
  std::int64_t hidden_project = 0, h_item = 0, h_item2 = 0, h_link = 0, hidden_calendar = 0, hidden_reading = 0;
  std::int64_t h_saved = 0;
  std::string t1_uuid, s1_uuid;
};

TEST_F(MutationFaultTest, EachMutationEndsWholeOrUndoneWhereverTheDatabaseFails) {
  // The lambdas below hold this reference through the whole walk. It stays valid because restore()
  // writes into db and never replaces the object.
  const auto& c = conn();
  walk({
      {"add task", [&] { return error_of(m::add_task(c, plans, "new", later, "2024-06-01")); }},
      {"add subtask", [&] { return error_of(m::add_subtask(c, t1, "new child")); }},
      {"complete with subtasks", [&] { return error_of(m::set_completed(c, t1, true, std::nullopt)); }},
      {"complete recurring", [&] { return error_of(m::complete_recurring(c, t3, "2024-06-02", std::nullopt)); }},
      {"move task into", [&] { return error_of(m::move_task_into(c, t3, t1, 0)); }},
      {"reorder task", [&] { return error_of(m::reorder_task(c, t3, t1, true)); }},
      {"delete task", [&] { return error_of(m::delete_task(c, t1)); }},
      {"vaulted: add task", [&] { return error_of(m::add_task(c, secret, "new", s_section, std::nullopt)); }},
      {"vaulted: set title", [&] { return error_of(m::set_title(c, s1, "renamed")); }},
      {"vaulted: complete", [&] { return error_of(m::set_completed(c, s1, true, std::nullopt)); }},
      {"vaulted: reorder", [&] { return error_of(m::reorder_task(c, s4, s3, true)); }},
      {"vaulted: delete task", [&] { return error_of(m::delete_task(c, s1)); }},
      {"vaulted: move task out", [&] { return error_of(m::move_task(c, s1, other)); }},
      {"move task into the vault", [&] { return error_of(m::move_task(c, t1, secret)); }},
      {"add list", [&] { return error_of(m::add_task_list(c, "New", plans, "list")); }},
      {"reorder list", [&] { return error_of(m::reorder_list(c, other, plans, true)); }},
      {"move list into", [&] { return error_of(m::move_list_into(c, other, plans)); }},
      {"delete list with children", [&] { return error_of(m::delete_task_list(c, plans)); }},
      {"vaulted: delete list", [&] { return error_of(m::delete_task_list(c, secret)); }},
      {"archive section", [&] { return error_of(m::set_section_archived(c, now, true)); }},
      {"reorder section", [&] { return error_of(m::reorder_section(c, later, now, true)); }},
      {"delete section", [&] { return error_of(m::delete_section(c, now)); }},
      {"vaulted: delete section", [&] { return error_of(m::delete_section(c, s_section)); }},
      {"project status", [&] { return error_of(m::set_project_status(c, project, m::ProjectStatus::Done)); }},
      {"delete project", [&] { return error_of(m::delete_project(c, project)); }},
      {"add project item",
       [&] {
         // The new item goes below item, and its single day, 2024-05-02, lies inside the parent's
         // span from 2024-05-01 to 2024-05-03.
         return error_of(m::add_project_item(c, project, item, "New", std::nullopt, "2024-05-02", "2024-05-02", true,
                                            0, std::nullopt));
       }},
      {"item not applicable", [&] { return error_of(m::set_project_item_na(c, sub_item, true, std::nullopt)); }},
      {"move item", [&] { return error_of(m::move_project_item(c, sub_item, std::nullopt, 0)); }},
      {"delete item with link", [&] { return error_of(m::delete_project_item(c, item)); }},
      {"add link", [&] { return error_of(m::add_project_link(c, item2, sub_item, 0)); }},
      {"delete link", [&] { return error_of(m::delete_project_link(c, link)); }},
      {"vaulted: item percent", [&] { return error_of(m::set_project_item_percent(c, h_item, 50)); }},
      {"vaulted: delete item with link", [&] { return error_of(m::delete_project_item(c, h_item)); }},
      {"vaulted: add event",
       [&] { return error_of(m::add_event(c, hidden_calendar, "Meet", "2024-05-02", "2024-05-02", true)); }},
      {"vaulted: move saved page out", [&] { return error_of(m::move_saved_page(c, h_saved, reading)); }},
      {"move saved page into the vault", [&] { return error_of(m::move_saved_page(c, saved, hidden_reading)); }},
      {"vaulted: archive task", [&] { return error_of(m::set_archived(c, s1, true)); }},
      {"add calendar", [&] { return error_of(m::add_calendar(c, "Work", std::nullopt)); }},
      {"add event", [&] { return error_of(m::add_event(c, calendar, "Lunch", "2024-05-02", "2024-05-02", true)); }},
      {"delete event", [&] { return error_of(m::delete_event(c, event)); }},
      {"add page", [&] { return error_of(m::add_note_page(c, page, "New", "page", std::nullopt)); }},
      {"page parent", [&] { return error_of(m::set_note_page_parent(c, sub_page, std::nullopt)); }},
      {"delete page with subpage", [&] { return error_of(m::delete_note_page(c, page)); }},
      {"vaulted: page title", [&] { return error_of(m::set_note_page_title(c, hidden_page, "Renamed")); }},
      {"vaulted: delete page", [&] { return error_of(m::delete_note_page(c, hidden_page)); }},
      {"move page into the vault", [&] { return error_of(m::set_note_page_parent(c, sub_page, hidden_page)); }},
      {"delete block", [&] { return error_of(m::delete_note_block(c, block)); }},
      {"vaulted: update block",
       [&] { return error_of(m::update_note_block(c, hidden_block, "{}", "changed", "paragraph", 0)); }},
      {"vaulted: add block",
       [&] { return error_of(m::add_note_block(c, uuid_n(8), hidden_page, "paragraph", "{}", "more", 1)); }},
      {"add attachment", [&] { return error_of(m::add_note_attachment(c, page, "image/png", "b.png", bytes)); }},
      {"delete attachment", [&] { return error_of(m::delete_note_attachment(c, attachment)); }},
      {"update tag", [&] { return error_of(m::update_note_tag(c, tag, "green", "#0f0")); }},
      {"delete tag on a vaulted page", [&] { return error_of(m::delete_note_tag(c, tag)); }},
      {"add page tag", [&] { return error_of(m::add_note_page_tag(c, sub_page, tag)); }},
      {"remove page tag", [&] { return error_of(m::remove_note_page_tag(c, page, tag)); }},
      {"add entity tag", [&] { return error_of(m::add_entity_tag(c, "task", s1_uuid, tag)); }},
      {"remove entity tag", [&] { return error_of(m::remove_entity_tag(c, "task", t1_uuid, tag)); }},
      {"add db row", [&] { return error_of(m::add_note_db_row(c, table, R"({"Title":"Emma"})")); }},
      {"update db row", [&] { return error_of(m::update_note_db_row(c, row, {.data = R"({"Title":"X"})"})); }},
      {"update db view", [&] { return error_of(m::update_note_db_view(c, view, {.is_default = true})); }},
      {"delete db field", [&] { return error_of(m::delete_note_db_field(c, field)); }},
      {"delete db table", [&] { return error_of(m::delete_note_db_table(c, table)); }},
      {"delete db page", [&] { return error_of(m::delete_note_page(c, base)); }},
      {"add saved page", [&] { return error_of(m::add_saved_page(c, reading, "https://example.com/b", "B")); }},
      {"move saved page", [&] { return error_of(m::move_saved_page(c, saved, reading2)); }},
      {"complete saved page", [&] { return error_of(m::set_page_completed(c, saved, true, std::nullopt)); }},
      {"delete reading list", [&] { return error_of(m::delete_reading_list(c, reading)); }},
      {"add draft",
       [&] {
         // The draft is built inside the lambda, so each run passes a new one.
         m::NewEmailDraft d;
         d.account_id = account;
         d.subject = "New";
         return error_of(m::add_email_draft(c, d));
       }},
      {"draft content",
       [&] { return error_of(m::update_email_draft_content(c, draft, {"[]", "[]", "[]", "S", "b", "<p>b</p>"})); }},
      {"queue draft", [&] { return error_of(m::queue_email_draft_send(c, draft)); }},
      {"delete draft", [&] { return error_of(m::delete_email_draft(c, draft)); }},
      {"move message", [&] { return error_of(m::move_email_message(c, message, archive)); }},
      {"delete message", [&] { return error_of(m::delete_email_message(c, message)); }},
      {"folder policy",
       [&] { return error_of(m::set_email_folder_offline_policy(c, inbox, "offline", std::int64_t{50})); }},
  });
}

}  // namespace
}  // namespace calyra_app_shared::testing
