// The search indexes against the rows they index, through seeded random
// sequences of what a user and a pull do to one database: creates, renames,
// note and plain-text edits, archiving, moves and deletes of every searchable
// kind, pulled creates, updates and deletes, note database rows (never
// searchable), and a vault holding a list and a note page that is locked and
// unlocked. Every indexed text carries a word of its own; after each step a
// word finds its row exactly once while the row holds it and is live,
// unarchived, in live containers and not locked away, and nothing otherwise,
// and every index agrees with its content table.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "calyra_app_shared/mutations/calendar.h"
#include "calyra_app_shared/mutations/email.h"
#include "calyra_app_shared/mutations/list.h"
#include "calyra_app_shared/mutations/note_block.h"
#include "calyra_app_shared/mutations/note_db.h"
#include "calyra_app_shared/mutations/note_page.h"
#include "calyra_app_shared/mutations/project.h"
#include "calyra_app_shared/mutations/reading_list.h"
#include "calyra_app_shared/mutations/task.h"
#include "calyra_app_shared/vaults/containers.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_core/models/global_search.h"
#include "calyra_core/models/note_search.h"
#include "calyra_core/uuid.h"
#include "calyra_sync_engine/dispatcher.h"
#include "support/mail_rows.h"
#include "support/temp_db.h"

namespace calyra_app_shared {
namespace {

using calyra_core::new_uuid;
using calyra_core::sql::Connection;
namespace global_search = calyra_core::models::global_search;
namespace note_search = calyra_core::models::note_search;

// Cheap parameters: the derivation is not what is tested here.
const vaults::KdfParams kFast{"argon2id", 8, 1, 1};
// The same password creates the vault in setup() and opens it again in vault_step(), so both must
// read this one constant.
constexpr std::string_view kPassword = "open sesame";

// check() runs an integrity check on each table named here after every step, so an index left out
// of this list is only tested through the searches.
constexpr const char* kIndexes[] = {"note_page_fts", "note_block_fts", "task_fts",    "list_fts",
                                    "event_fts",     "saved_page_fts", "project_fts", "project_item_fts",
                                    "email_message_fts"};

// One row the test made. `words` holds the word of each indexed text the
// test sets ("" for none yet); a word is never given twice.
struct Entity {
  // Compared with the kind of a search hit in check_word(), so it must be spelled as the search
  // reports it. The sync operations name lists differently, which type_of() bridges.
  std::string kind;  // the search's kind
  // Pasted into the SQL of id_of() as the table name.
  std::string table;
  // The lasting handle on the row. Local ids are looked up from it each time they are needed, and
  // only taking a row out of the vault changes it.
  std::string uuid;
  // Slot 0 is the title, name or text, and slot 1 the second indexed text, such as notes, excerpt,
  // description or snippet. Kinds with one text have one slot, and reading lists have none.
  std::vector<std::string> words;
  // An index into entities_, which stays valid because entities are appended and never erased.
  int container = -1;  // index of the entity it is found under, if any
  bool live = true;
  bool archived = false;
  bool vaulted = false;  // secured itself, or made inside a secured container
};

// Plays random changes on a real database while keeping a model of what should be findable. Each
// step changes the database through the mutations, the vaults or a pulled operation and records
// the same change in entities_; check() then holds the search results against the model. A step
// that updates only one of the two shows up as a failure of the next check, so every new kind of
// step must do both.
class Sequence {
 public:
  // Every random choice draws from this one generator, so a seed replays the same sequence of
  // steps. Adding or removing a draw anywhere, even in check(), shifts all the choices after it.
  explicit Sequence(unsigned seed) : rng_(seed) {}

  // Steps until the first broken promise; returns what broke, or "".
  std::string play(int steps) {
    // setup() ends with a check of its own, so a failure there keeps the loop from running at all.
    setup();
    for (int step = 0; step < steps && failure_.empty(); ++step) {
      // A step may set failure_ itself when a mutation is refused. The check is then skipped,
      // because the model has already recorded a change the database did not make.
      const std::string done = step_once();
      trail_.push_back(done);
      if (failure_.empty()) check();
      if (!failure_.empty()) failure_ = fmt::format("step {} ({}): {}", step, done, failure_);
    }
    // Resetting the counter makes the next check a full sweep (0 % 10 == 0), so every word ever
    // given is searched once more in the final state. If something has already failed, check()
    // returns at once.
    checks_ = 0;
    check();
    (void)vaults::relock_all(conn());
    if (failure_.empty()) return "";
    // The steps are listed in order under the failure, so the path to it can be read from the test
    // output.
    std::string out = failure_ + "\nsteps:";
    for (const auto& s : trail_) out += "\n  " + s;
    return out;
  }

 private:
  Connection& conn() { return db_.conn(); }

  // ---- the generator's helpers

  std::string fresh_word() { return fmt::format("zq{:05}", next_word_++); }
  // Timestamps for pulled operations, each one second after the last, so a later operation is
  // never older than an earlier one. The counter is read as seconds since midnight: 3725 gives
  // 01:02:05.000. A step pulls at most one operation, so a run stays far below the 86400 seconds
  // of the day.
  std::string next_ts() {
    const int n = next_ts_++;
    return fmt::format("2099-01-01 {:02}:{:02}:{:02}.000", n / 3600, n / 60 % 60, n % 60);
  }
  // The distribution includes both ends, so 0 to n - 1 gives n equal outcomes and a chance of 1 in
  // n.
  bool one_in(int n) { return std::uniform_int_distribution(0, n - 1)(rng_) == 0; }

  // Returns the index by which the entity is known from now on. The append may move the vector's
  // storage, so a reference to an entity must not be held across this call.
  int add(Entity e) {
    entities_.push_back(std::move(e));
    const int index = static_cast<int>(entities_.size()) - 1;
    for (std::size_t slot = 0; slot < entities_[index].words.size(); ++slot) {
      // Empty slots get no owner. Otherwise check() would search for the empty string.
      if (!entities_[index].words[slot].empty()) owner_[entities_[index].words[slot]] = index;
    }
    return index;
  }
  // Gives slot `slot` of the entity a new word; the old one is retired.
  std::string reword(int index, std::size_t slot) {
    std::string w = fresh_word();
    // The old word leaves the entity but keeps its entry in owner_, so check() goes on searching
    // for it and expects nothing. This is how stale index entries are caught after an edit.
    entities_[index].words[slot] = w;
    owner_[w] = index;
    return w;
  }

  // Whether the entity's row is here in the clear (a locked vault's members
  // are only blobs).
  bool present(int i) const { return entities_[i].live && !(entities_[i].vaulted && !vault_open_); }
  // The model's answer to whether the entity's current words should be found. The container only
  // has to be present, and one level is enough because no container here lies inside another.
  bool findable(int i) const {
    const Entity& e = entities_[i];
    if (!present(i) || e.archived) return false;
    return e.container < 0 || present(e.container);
  }
  // Marks the entity and everything found under it gone.
  void bury(int i) {
    // The words are left in place, so they are still searched and must now find nothing. Burying a
    // list, for example, also buries each live task whose container is that list.
    entities_[i].live = false;
    for (std::size_t j = 0; j < entities_.size(); ++j) {
      if (entities_[j].container == i && entities_[j].live) bury(static_cast<int>(j));
    }
  }

  // A random entity of `kind` that `usable` accepts, or -1.
  int pick(std::string_view kind, const std::function<bool(int)>& usable) {
    std::vector<int> found;
    for (std::size_t i = 0; i < entities_.size(); ++i) {
      if (entities_[i].kind == kind && usable(static_cast<int>(i))) found.push_back(static_cast<int>(i));
    }
    // With no candidate nothing is drawn from the generator, and the caller turns the -1 into a
    // step that does nothing.
    if (found.empty()) return -1;
    return found[std::uniform_int_distribution<std::size_t>(0, found.size() - 1)(rng_)];
  }
  int pick_present(std::string_view kind) {
    // Archived entities count as present, so edits also reach rows that the search must keep
    // hiding.
    return pick(kind, [&](int i) { return present(i); });
  }
  // A present entity outside the vault: one that pulled operations and
  // moves may touch.
  int pick_clear(std::string_view kind) {
    // Leaves out vaulted entities even while the vault is open, when present() would accept them.
    return pick(kind, [&](int i) { return present(i) && !entities_[i].vaulted; });
  }

  // The local id of the entity's row (rows come back under new ids when a
  // vault is unlocked).
  std::int64_t id_of(int i) {
    // Looked up anew for every use, since an id kept from before a relock may no longer be the
    // row's. The table name is part of the SQL text, while the uuid is bound as a parameter.
    auto id = conn().query_row<std::int64_t>("SELECT id FROM " + entities_[i].table + " WHERE uuid = ?1",
                                             {entities_[i].uuid});
    // A missing row means the model and the database have parted. The 0 returned lets the
    // surrounding call finish, and must() then keeps this message instead of replacing it with the
    // error that follows from the 0.
    if (!id) failure_ = fmt::format("no row for {} {}: {}", entities_[i].kind, entities_[i].uuid, id.error().display());
    return id.value_or(0);
  }
  std::string uuid_at(std::string_view table, std::int64_t id) {
    auto uuid = conn().query_row<std::string>("SELECT uuid FROM " + std::string(table) + " WHERE id = ?1", {id});
    if (!uuid) failure_ = fmt::format("no row {} in {}", id, table);
    return uuid.value_or("");
  }

  template <class R>
  void must(const R& r, std::string_view what) {
    // Only the first failure is kept, since later ones tend to be its consequences.
    if (!r && failure_.empty()) failure_ = fmt::format("{} failed: {}", what, r.error().display());
  }
  // Records the delete of the entity and everything under it.
  template <class R>
  std::string removed(int i, const R& r, std::string_view what) {
    // The delete has already run when this is called, because the result is an argument. Marking
    // the entity gone afterwards matters: the caller had to find the row's id while it still
    // existed.
    must(r, what);
    bury(i);
    const auto& words = entities_[i].words;
    return fmt::format("{} {} {}", what, entities_[i].kind, words.empty() ? "" : words[0]);
  }
  void pulled(std::string_view type, int i, std::string_view op, std::optional<std::string> field,
              std::optional<std::string> value) {
    // The value is JSON text: an object for a create, a quoted string for an update, and nothing
    // for a delete. The uuid comes from the model, so an entity must be added before its create is
    // pulled.
    auto r = calyra_sync_engine::apply_incoming_op(conn(), type, entities_[i].uuid, op, field, value, next_ts());
    must(r, fmt::format("pulled {} {}", type, op));
  }

  // ---- the fixed part

  void setup() {
    auto vault = vaults::create_vault(conn(), "Private", kPassword, {"todo", "notes"}, kFast);
    must(vault, "create_vault");
    // must() has recorded the failure, so play() stops without using the missing vault.
    if (!vault) return;
    vault_uuid_ = vault->uuid;
    // The vault's list and page; what is made in them while the vault is
    // open becomes a member too.
    for (int c : {add_list(), add_page(), add_project()}) {
      must(vaults::secure_container(conn(), vault_uuid_, type_of(entities_[c].kind), entities_[c].uuid),
           "secure_container");
      // From here on, tasks, blocks and items added under this container copy the flag, and all of
      // them leave the expected results together when the vault is locked.
      entities_[c].vaulted = true;
    }
    // Containers outside the vault, so that moves and pulled operations have something to work on
    // from the first step. Two lists also let a task change its list.
    for (int i = 0; i < 2; ++i) {
      add_list();
      add_page();
      add_project();
    }
    reading_step_add_list();
    auto calendar = mutations::add_calendar(conn(), "Calendar", std::nullopt);
    must(calendar, "add_calendar");
    calendar_ = calendar.value_or(0);
    // This page is not in entities_ and its title holds no generated word, so no search for a word
    // should ever meet it. It exists to carry the table that note_db_row() fills.
    database_page_ = mutations::add_note_page(conn(), std::nullopt, "Table", "database", std::nullopt).value_or(0);
    auto table = mutations::add_note_db_table(conn(), database_page_, "Rows");
    must(table, "add_note_db_table");
    note_db_table_ = table.value_or(0);
    const auto account = calyra_core::testing::insert_email_account(conn(), "me@example.org");
    account_uuid_ = uuid_at("email_accounts", account);
    // mail_step() uses its choice of 0 or 1 as an index into these, so there must be at least two
    // folders. Both handles are kept because a pulled create names the folder by uuid and a move
    // takes the local id.
    for (const char* name : {"Inbox", "Later"}) {
      const auto folder = calyra_core::testing::insert_email_folder(conn(), account, name);
      folders_.push_back({folder, uuid_at("email_folders", folder)});
    }
    // Checks the starting state, so a fault in the setup is not blamed on the first random step.
    check();
  }

  int add_list() {
    const std::string w = fresh_word();
    auto id = mutations::add_task_list(conn(), "List " + w, std::nullopt, "list");
    must(id, "add_task_list");
    // When the insert failed, the uuid stays empty. The entity is still added so that callers get
    // a valid index, and the failure recorded by must() ends the run.
    return add({"task_list", "lists", id ? uuid_at("lists", *id) : "", {w}});
  }
  int add_project() {
    const std::string w = fresh_word();
    auto id = mutations::add_project(conn(), "Project " + w);
    must(id, "add_project");
    // The second slot is for the description, which starts empty and is set only by a pulled
    // update in pulled_step().
    return add({"project", "projects", id ? uuid_at("projects", *id) : "", {w, ""}});
  }
  int reading_step_add_list() {
    auto id = mutations::add_reading_list(conn(), "Reading");
    must(id, "add_reading_list");
    // With no words, a reading list is never searched for. It is tracked because deleting it must
    // also hide the saved pages under it.
    return add({"reading_list", "reading_lists", id ? uuid_at("reading_lists", *id) : "", {}});
  }
  // The entity type of the sync operations on a kind of hit.
  static std::string type_of(std::string_view kind) { return kind == "task_list" ? "list" : std::string(kind); }

  int add_page() {
    const std::string w = fresh_word();
    auto id = mutations::add_note_page(conn(), std::nullopt, "Page " + w, "page", std::nullopt);
    must(id, "add_note_page");
    return add({"note_page", "note_pages", id ? uuid_at("note_pages", *id) : "", {w}});
  }

  // ---- one random step; returns what it did

  std::string step_once() {
    using Step = std::function<std::string()>;
    // Each step carries a weight, and its chance is that weight over the total, which is 48 here.
    // Adding a task or a block step, at 6 each, thus comes up one time in eight.
    const std::vector<std::pair<int, Step>> steps{
        {6, [&] { return add_task(); }},
        {4, [&] { return edit_task(); }},
        {2, [&] { return archive_task(); }},
        {2, [&] { return move_task(); }},
        {2, [&] { return delete_task(); }},
        {3, [&] { return pulled_task(); }},
        {2, [&] { return list_step(); }},
        {3, [&] { return page_step(); }},
        {6, [&] { return block_step(); }},
        {3, [&] { return project_step(); }},
        {2, [&] { return event_step(); }},
        {3, [&] { return reading_step(); }},
        {3, [&] { return mail_step(); }},
        {1, [&] { return note_db_row(); }},
        {4, [&] { return pulled_step(); }},
        {2, [&] { return vault_step(); }},
    };
    int total = 0;
    for (const auto& [weight, _] : steps) total += weight;
    int roll = std::uniform_int_distribution(0, total - 1)(rng_);
    // Walks the table, taking each weight off the roll until it falls inside one. A roll of 11
    // passes add_task (leaving 5) and edit_task (leaving 1), and 1 < 2 picks archive_task. The
    // roll is below the total, so some entry always matches.
    for (const auto& [weight, step] : steps) {
      if (roll < weight) return step();
      roll -= weight;
    }
    return "nothing";
  }

  std::string add_task() {
    const int list = pick_present("task_list");
    if (list < 0) return "no list for a task";
    const std::string w = fresh_word();
    auto id = mutations::add_task(conn(), id_of(list), "Task " + w, std::nullopt, std::nullopt);
    must(id, "add_task");
    Entity e{"task", "tasks", id ? uuid_at("tasks", *id) : "", {w, ""}, list};
    // A task made in a secured list while the vault is open must vanish with the list on relock,
    // so it takes over the list's flag.
    e.vaulted = entities_[list].vaulted;
    add(e);
    return "add_task " + w;
  }
  std::string edit_task() {
    const int t = pick_present("task");
    if (t < 0) return "no task to edit";
    if (one_in(2)) {
      const std::string w = reword(t, 0);
      must(mutations::set_title(conn(), id_of(t), "Task " + w), "set_title");
      return "set_title " + w;
    }
    const std::string w = reword(t, 1);
    must(mutations::set_notes(conn(), id_of(t), "notes " + w), "set_notes");
    return "set_notes " + w;
  }
  std::string archive_task() {
    const int t = pick_present("task");
    if (t < 0) return "no task to archive";
    // The model is flipped first and its new value is passed on, so both sides agree. Since it
    // toggles, a later step can bring the task back into the search results.
    entities_[t].archived = !entities_[t].archived;
    must(mutations::set_archived(conn(), id_of(t), entities_[t].archived), "set_archived");
    return fmt::format("set_archived {} {}", entities_[t].words[0], entities_[t].archived);
  }
  std::string move_task() {
    // Task and list both come from outside the vault, so the move leaves the task's vaulted flag
    // right and only its container changes. The list picked may be the one it is already in.
    const int t = pick_clear("task");
    const int list = pick_clear("task_list");
    if (t < 0 || list < 0) return "no task to move";
    entities_[t].container = list;
    must(mutations::move_task(conn(), id_of(t), id_of(list)), "move_task");
    return fmt::format("move_task {} to {}", entities_[t].words[0], entities_[list].words[0]);
  }
  std::string delete_task() {
    const int t = pick_present("task");
    if (t < 0) return "no task to delete";
    return removed(t, mutations::delete_task(conn(), id_of(t)), "delete");
  }
  // A create, title, notes or delete of a task arriving from another device.
  std::string pulled_task() {
    // 0 creates, 1 changes the title, 2 changes the notes and 3 deletes.
    const int choice = std::uniform_int_distribution(0, 3)(rng_);
    if (choice == 0) {
      const int list = pick_clear("task_list");
      if (list < 0) return "no list for a pulled task";
      const std::string w = fresh_word();
      // The uuid is made up here because a pulled create arrives with one already given. The
      // entity goes into the model first, since pulled() reads the uuid from there.
      const int t = add({"task", "tasks", new_uuid(), {w, ""}, list});
      pulled("task", t, "create", std::nullopt,
             fmt::format(R"({{"list_uuid":"{}","title":"Pulled {}"}})", entities_[list].uuid, w));
      return "pulled task create " + w;
    }
    const int t = pick_clear("task");
    if (t < 0) return "no task to pull onto";
    if (choice == 3) {
      pulled("task", t, "delete", std::nullopt, std::nullopt);
      bury(t);
      return "pulled task delete " + entities_[t].words[0];
    }
    const std::size_t slot = choice == 1 ? 0 : 1;
    const std::string w = reword(t, slot);
    // The raw string includes the quotes, so the value is a JSON string such as "pulled zq00012".
    pulled("task", t, "update", slot == 0 ? "title" : "notes", fmt::format(R"("pulled {}")", w));
    return fmt::format("pulled task {} {}", slot == 0 ? "title" : "notes", w);
  }
  // Adds, renames or deletes a list or a note page (a deleted one takes
  // what is under it along).
  struct Container {
    // The kind used to pick an entity and to name it in the trail; lists and note pages go through
    // the same code with different functions.
    const char* kind;
    int (Sequence::*add)();
    // Function pointers carry no default arguments, so container_step() passes the hook on every
    // call.
    mutations::MutationResult<void> (*rename)(const Connection&, std::int64_t, std::string_view,
                                              const mutations::ResealHook&);
    mutations::MutationResult<void> (*remove)(const Connection&, std::int64_t, const mutations::ResealHook&);
    const char* prefix;
  };
  // 0 adds, 1 and 2 rename, and 3 deletes. A new container starts outside the vault. Renames may
  // hit a secured one while the vault is open, but deletes take only containers outside it.
  std::string container_step(const Container& c) {
    const int choice = std::uniform_int_distribution(0, 3)(rng_);
    if (choice == 0) return fmt::format("add {} {}", c.kind, entities_[(this->*c.add)()].words[0]);
    const int e = choice == 3 ? pick_clear(c.kind) : pick_present(c.kind);
    if (e < 0) return fmt::format("no {}", c.kind);
    if (choice == 3) return removed(e, c.remove(conn(), id_of(e), mutations::vault_hook()), "delete");
    const std::string w = reword(e, 0);
    must(c.rename(conn(), id_of(e), c.prefix + w, mutations::vault_hook()), "rename container");
    return fmt::format("rename {} {}", c.kind, w);
  }
  std::string list_step() {
    return container_step({"task_list", &Sequence::add_list, mutations::rename_task_list, mutations::delete_task_list,
                           "List "});
  }
  std::string page_step() {
    return container_step({"note_page", &Sequence::add_page, mutations::set_note_page_title,
                           mutations::delete_note_page, "Page "});
  }
  // 0 and 1 add a block, 2 rewrites one and 3 deletes one, so pages tend to fill up.
  std::string block_step() {
    const int choice = std::uniform_int_distribution(0, 3)(rng_);
    if (choice <= 1) {
      const int p = pick_present("note_page");
      if (p < 0) return "no page for a block";
      const std::string w = fresh_word();
      const std::string uuid = new_uuid();
      // Unlike the other adds, this one is handed its uuid. The position only ever grows, so no
      // two blocks are given the same one. The word is in the plain text alone, and the content
      // stays an empty object.
      must(mutations::add_note_block(conn(), uuid, id_of(p), "paragraph", "{}", "text " + w, next_position_++),
           "add_note_block");
      Entity e{"note_block", "note_blocks", uuid, {w}, p};
      e.vaulted = entities_[p].vaulted;
      add(e);
      return "add_note_block " + w;
    }
    const int b = pick_present("note_block");
    if (b < 0) return "no block";
    if (choice == 3) return removed(b, mutations::delete_note_block(conn(), id_of(b)), "delete");
    const std::string w = reword(b, 0);
    must(mutations::update_note_block(conn(), id_of(b), "{}", "text " + w, "paragraph", next_position_++),
         "update_note_block");
    return "update_note_block " + w;
  }
  // 0 adds a project and 1 an item; 2 renames and 3 deletes a project; 4 renames and 5 deletes an
  // item.
  std::string project_step() {
    const int choice = std::uniform_int_distribution(0, 5)(rng_);
    if (choice == 0) return "add_project " + entities_[add_project()].words[0];
    if (choice == 1) {
      const int pr = pick_present("project");
      if (pr < 0) return "no project for an item";
      const std::string w = fresh_word();
      auto id = mutations::add_project_item(conn(), id_of(pr), std::nullopt, "Item " + w, std::nullopt, std::nullopt,
                                            std::nullopt, false, 0, std::nullopt);
      must(id, "add_project_item");
      Entity e{"project_item", "project_items", id ? uuid_at("project_items", *id) : "", {w}, pr};
      e.vaulted = entities_[pr].vaulted;
      add(e);
      return "add_project_item " + w;
    }
    const bool item = choice >= 4;
    // Items may be changed inside the open vault, while projects are renamed and deleted only
    // outside it.
    const int e = item ? pick_present("project_item") : pick_clear("project");
    if (e < 0) return "no project";
    if (choice == 3 || choice == 5) {
      must(item ? mutations::delete_project_item(conn(), id_of(e)) : mutations::delete_project(conn(), id_of(e)),
           "delete project or item");
      // For a project this also buries its items, so their words must stop being found too.
      bury(e);
      return fmt::format("delete {} {}", entities_[e].kind, entities_[e].words[0]);
    }
    const std::string w = reword(e, 0);
    must(item ? mutations::set_project_item_name(conn(), id_of(e), "Item " + w)
              : mutations::set_project_name(conn(), id_of(e), "Project " + w),
         "rename project or item");
    return fmt::format("rename {} {}", entities_[e].kind, w);
  }
  std::string event_step() {
    const int choice = std::uniform_int_distribution(0, 2)(rng_);
    if (choice == 0) {
      const std::string w = fresh_word();
      auto id = mutations::add_event(conn(), calendar_, "Event " + w, "2026-03-01T09:00", "2026-03-01T10:00", false);
      must(id, "add_event");
      // Events have no container in the model and never enter the vault. The empty slot is for the
      // notes, which only pulled_step() fills.
      add({"event", "events", id ? uuid_at("events", *id) : "", {w, ""}});
      return "add_event " + w;
    }
    const int e = pick_present("event");
    if (e < 0) return "no event";
    if (choice == 1) return removed(e, mutations::delete_event(conn(), id_of(e)), "delete");
    const std::string w = reword(e, 0);
    pulled("event", e, "update", "title", fmt::format(R"("Event {}")", w));
    return "pulled event title " + w;
  }
  std::string reading_step() {
    // 0 adds a list, 1 saves a page, 2 deletes a list with its pages, 3 toggles the archive flag,
    // 4 moves a page, 5 pulls an excerpt and 6 deletes a page.
    const int choice = std::uniform_int_distribution(0, 6)(rng_);
    if (choice == 0) {
      reading_step_add_list();
      return "add_reading_list";
    }
    if (choice == 1) {
      const int rl = pick_present("reading_list");
      if (rl < 0) return "no reading list for a page";
      const std::string w = fresh_word();
      // fresh_word() has just raised next_word_, so the URL differs for every page: the word
      // zq00041 goes with an address ending in /42.
      auto id = mutations::add_saved_page(conn(), id_of(rl), "https://example.org/" + std::to_string(next_word_),
                                          "Saved " + w);
      must(id, "add_saved_page");
      add({"saved_page", "saved_pages", id ? uuid_at("saved_pages", *id) : "", {w, ""}, rl});
      return "add_saved_page " + w;
    }
    if (choice == 2) {
      const int rl = pick_present("reading_list");
      if (rl < 0) return "no reading list";
      return removed(rl, mutations::delete_reading_list(conn(), id_of(rl)), "delete");
    }
    const int sp = pick_present("saved_page");
    if (sp < 0) return "no saved page";
    switch (choice) {
      case 3:
        entities_[sp].archived = !entities_[sp].archived;
        must(mutations::set_page_archived(conn(), id_of(sp), entities_[sp].archived), "set_page_archived");
        return fmt::format("set_page_archived {} {}", entities_[sp].words[0], entities_[sp].archived);
      case 4: {
        const int rl = pick_present("reading_list");
        if (rl < 0) return "no reading list to move to";
        // From now on the page's fate follows the new list: deleting the old one must leave it
        // findable.
        entities_[sp].container = rl;
        must(mutations::move_saved_page(conn(), id_of(sp), id_of(rl)), "move_saved_page");
        return "move_saved_page " + entities_[sp].words[0];
      }
      case 5: {
        const std::string w = reword(sp, 1);
        pulled("saved_page", sp, "update", "excerpt", fmt::format(R"("excerpt {}")", w));
        return "pulled saved_page excerpt " + w;
      }
      default:
        return removed(sp, mutations::delete_saved_page(conn(), id_of(sp)), "delete");
    }
  }
  std::string mail_step() {
    // 0 and 1 pull a new message into the folder of that index, 2 moves a message, 3 pulls a
    // snippet and 4 deletes.
    const int choice = std::uniform_int_distribution(0, 4)(rng_);
    if (choice <= 1) {
      const std::string w = fresh_word();
      const int m = add({"email_message", "email_messages", new_uuid(), {w, ""}});
      // The word stands in both the subject and the provider's message id, yet the search must
      // still give the message only once. The doubled braces are how fmt writes a literal brace.
      pulled("email_message", m, "create", std::nullopt,
             fmt::format(R"({{"account_uuid":"{}","folder_uuid":"{}","provider_message_id":"p-{}","subject":"Mail {}",)"
                         R"("from_addr":"someone@example.org","sent_at":"2026-02-01T08:00"}})",
                         account_uuid_, folders_[choice].second, w, w));
      return "pulled email_message create " + w;
    }
    const int m = pick_present("email_message");
    if (m < 0) return "no message";
    if (choice == 2) {
      // May pick the folder the message is already in. The model is not touched, because a message
      // must be found in either folder.
      const auto& folder = folders_[std::uniform_int_distribution<std::size_t>(0, folders_.size() - 1)(rng_)];
      must(mutations::move_email_message(conn(), id_of(m), folder.first), "move_email_message");
      return "move_email_message " + entities_[m].words[0];
    }
    if (choice == 3) {
      const std::string w = reword(m, 1);
      pulled("email_message", m, "update", "snippet", fmt::format(R"("snippet {}")", w));
      return "pulled email_message snippet " + w;
    }
    return removed(m, mutations::delete_email_message(conn(), id_of(m)), "delete");
  }
  // A pulled edit of an indexed text, or a pulled delete, of any kind.
  std::string pulled_step() {
    struct Field {
      const char* kind;
      const char* field;
      // The place in Entity::words that this field's word takes. reword() does not check the
      // bounds, so every entity of the kind must be made with that many slots.
      std::size_t slot;
    };
    static constexpr Field kFields[] = {
        {"task", "title", 0},          {"task", "notes", 1},          {"task_list", "name", 0},
        {"note_page", "title", 0},     {"note_block", "plain_text", 0}, {"event", "title", 0},
        {"event", "notes", 1},         {"saved_page", "title", 0},    {"saved_page", "excerpt", 1},
        {"project", "name", 0},        {"project", "description", 1}, {"project_item", "name", 0},
        {"email_message", "snippet", 1},
    };
    const Field& f = kFields[std::uniform_int_distribution<std::size_t>(0, std::size(kFields) - 1)(rng_)];
    // Pulled operations go only to rows outside the vault, even while it is open.
    const int e = pick_clear(f.kind);
    if (e < 0) return fmt::format("no {} to pull onto", f.kind);
    if (one_in(4)) {
      pulled(type_of(f.kind), e, "delete", std::nullopt, std::nullopt);
      // A pulled delete of a list, page or project must take its contents along just as a local
      // one does, so the model buries them as well.
      bury(e);
      return fmt::format("pulled {} delete {}", f.kind, entities_[e].words[0]);
    }
    const std::string w = reword(e, f.slot);
    pulled(type_of(f.kind), e, "update", f.field, fmt::format(R"("pulled {}")", w));
    return fmt::format("pulled {} {} {}", f.kind, f.field, w);
  }

  // Note database rows are not searchable: their word must find nothing.
  std::string note_db_row() {
    const std::string w = fresh_word();
    must(mutations::add_note_db_row(conn(), note_db_table_, fmt::format(R"({{"f":"{}"}})", w)), "add_note_db_row");
    // Added as not live, which makes findable() false from the start, so any hit for the word is a
    // failure. The uuid can stay empty because no step picks this kind.
    add({"note_db_row", "note_db_rows", "", {w}, -1, false});
    return "add_note_db_row " + w;
  }
  // Moves a list, page or project with what is under it into the open
  // vault, or out of it (the members take new uuids).
  std::string vault_move() {
    const char* kind = std::array{"task_list", "note_page", "project"}[std::uniform_int_distribution(0, 2)(rng_)];
    const bool in = one_in(2);
    // Picks a container on the other side of the move: one not yet secured when moving in, a
    // secured one when moving out. vault_step() calls this only while the vault is open.
    const int c = pick(kind, [&](int i) { return present(i) && entities_[i].vaulted != in; });
    if (c < 0) return fmt::format("no {} to move {} the vault", kind, in ? "into" : "out of");
    auto r = in ? vaults::secure_container(conn(), vault_uuid_, type_of(kind), entities_[c].uuid)
                : vaults::unsecure_container(conn(), vault_uuid_, type_of(kind), entities_[c].uuid);
    must(r, in ? "secure_container" : "unsecure_container");
    for (std::size_t i = 0; i < entities_.size(); ++i) {
      Entity& e = entities_[i];
      // Only the container itself and the entities directly under it change sides.
      if (static_cast<int>(i) != c && e.container != c) continue;
      e.vaulted = in;
      // Without the new uuid, id_of() would find no row and hits could not be matched to their
      // entity. Deleted entities have no row left to follow, so they keep the old one.
      if (!in && e.live) e.uuid = vaults::resolve_remapped_uuid(e.uuid);
    }
    return fmt::format("{} {} {}", in ? "secure_container" : "unsecure_container", kind, entities_[c].words[0]);
  }
  std::string vault_step() {
    // With the vault open, half of these steps move a container and the other half lock it. With
    // it locked, the step always unlocks, so the vaulted rows keep coming back into play.
    if (vault_open_ && one_in(2)) return vault_move();
    if (vault_open_) {
      must(vaults::relock_vault(conn(), vault_uuid_), "relock_vault");
      // This one flag changes what present() says of every vaulted entity, so the next check
      // expects all their words to find nothing.
      vault_open_ = false;
      return "relock_vault";
    }
    must(vaults::unlock_vault(conn(), vault_uuid_, kPassword), "unlock_vault");
    // The unlocked rows must be indexed again: the next check searches each word whose expected
    // result has just changed back.
    vault_open_ = true;
    return "unlock_vault";
  }

  // ---- the promises

  void check() {
    if (!failure_.empty()) return;
    for (const char* index : kIndexes) {
      // FTS5 takes commands as inserts into a column named after the table, as in INSERT INTO
      // task_fts(task_fts, rank). The rank of 1 asks it to compare the index with its content
      // table as well, and a mismatch comes back as an error.
      auto r = conn().execute(fmt::format("INSERT INTO {0}({0}, rank) VALUES ('integrity-check', 1)", index));
      if (!r) {
        failure_ = fmt::format("{} disagrees with its table: {}", index, r.error().display());
        return;
      }
    }
    // Searching every word after every step costs too much; a word is
    // searched whenever what it should find changed, a few others at random,
    // and all of them every tenth check.
    const bool sweep = checks_++ % 10 == 0;
    // Retired words and those of deleted entities are still in this map, so the loop also covers
    // everything that must not be found.
    for (const auto& [word, owner] : owner_) {
      const Entity& e = entities_[owner];
      // Both halves are needed. After a task is renamed from zq00007 to zq00031 it is still
      // findable, but it no longer holds zq00007, so that word must find nothing.
      const bool expected = findable(owner) && std::ranges::find(e.words, word) != e.words.end();
      // try_emplace leaves an existing entry alone, so last still shows the result expected at the
      // previous check, and fresh is true for a word seen for the first time.
      auto [last, fresh] = expected_.try_emplace(word, expected);
      const bool changed = fresh || last->second != expected;
      last->second = expected;
      // The random searches catch a step that disturbs a row it should not have touched, where the
      // expected result did not change.
      if (changed || sweep || one_in(16)) check_word(word, e, expected);
      if (!failure_.empty()) return;
    }
  }
  // A word that should be found must give exactly one hit, with the right kind and uuid; for any
  // other word, even one hit is a failure.
  void check_word(const std::string& word, const Entity& e, bool expected) {
    auto hits = global_search::search(conn(), word);
    if (!hits) {
      failure_ = "search " + word + ": " + hits.error().display();
      return;
    }
    // Collects every hit for the message, so a duplicate or a wrong row can be told apart from a
    // missing one.
    std::string seen;
    for (const auto& h : *hits) seen += fmt::format(" {}:{}", h.kind, h.uuid);
    const bool once = hits->size() == 1 && (*hits)[0].kind == e.kind && (*hits)[0].uuid == e.uuid;
    if (expected ? !once : !hits->empty()) {
      failure_ = fmt::format("search {} (held by {} {}{}{}) gave [{} ]", word, e.kind, e.uuid,
                             e.live ? "" : ", deleted", expected ? ", findable" : "", seen);
      return;
    }
    // Pages and blocks are also covered by the note search, which must agree with the global one.
    // Other kinds stop here.
    if (e.kind != "note_page" && e.kind != "note_block") return;
    auto notes = note_search::search(conn(), word);
    if (!notes) {
      failure_ = "note search " + word + ": " + notes.error().display();
      return;
    }
    // A page's word must hit the page itself, so that hit has to come without a block uuid. A
    // block's word is recognised by the block uuid alone.
    const bool note_once = notes->size() == 1 && (e.kind == "note_page" ? (*notes)[0].page_uuid == e.uuid &&
                                                                              !(*notes)[0].block_uuid
                                                                        : (*notes)[0].block_uuid == e.uuid);
    if (expected ? !note_once : !notes->empty()) {
      failure_ = fmt::format("note search {} (held by {} {}) gave {} hits", word, e.kind, e.uuid, notes->size());
    }
  }

  // Each Sequence has a database of its own, so the seeds do not affect one another.
  calyra_core::testing::TempDb db_;
  std::mt19937 rng_;
  std::vector<Entity> entities_;
  std::map<std::string, int> owner_;  // every word given, with who got it
  std::map<std::string, bool> expected_;  // whether it was to be found at the last check
  int checks_ = 0;
  std::vector<std::string> trail_;
  // Empty while all is well. Once set it ends the run, and the helpers rely on it to keep the
  // first message.
  std::string failure_;
  std::string vault_uuid_;
  // Starts true because setup() secures and fills containers right after creating the vault,
  // without unlocking it first.
  bool vault_open_ = true;
  std::int64_t calendar_ = 0, database_page_ = 0, note_db_table_ = 0, next_position_ = 0;
  std::string account_uuid_;
  std::vector<std::pair<std::int64_t, std::string>> folders_;
  // Words are padded to five digits (zq00001, zq00010), so none is the beginning of another.
  // Unpadded, zq1 would also start zq10, and a search matching prefixes would find both.
  int next_word_ = 0, next_ts_ = 0;
};

// Runs 120 steps for each of three fixed seeds. Comparing with the empty string makes the test
// print the failure and its steps, and EXPECT_EQ lets the remaining seeds run after one fails.
TEST(SearchIndexMutations, EveryWordFindsExactlyTheLiveRowHoldingIt) {
  for (unsigned seed : {11u, 2027u, 90210u}) {
    EXPECT_EQ(Sequence(seed).play(120), "") << "seed " << seed;
  }
}

}  // namespace
}  // namespace calyra_app_shared
