/*
 * Maintains the tree of note pages, linked by parent_id: creation, listing, edits, moves and the
 * deletion of whole branches. Creation settles the uuid first, so asking again for a uuid that a
 * live page holds yields that page instead of a second one. A move that would put a page inside
 * its own subtree is refused, yet the walks also cope with cycles already stored. Deletion gathers
 * the live descendants level by level, then runs a fixed series of marking statements over their
 * ids in one transaction.
 */
#include "calyra_core/models/note_page.h"

#include <unordered_set>

#include "calyra_core/text.h"
#include "calyra_core/uuid.h"
#include "models/model_support.h"
#include "models/tree_loops.h"

#define PAGE_COLUMNS \
  "id, uuid, parent_id, title, icon, favorite, position, kind, created_at, updated_at, deleted_at"

namespace calyra_core::models::note_page {
namespace {

// Anything but the two exact spellings becomes "page", including an empty string or "Folder" with
// a capital, so an unknown kind is never an error.
std::string normalise_kind(std::string_view kind) {
  if (kind == "folder" || kind == "database") return std::string(kind);
  return "page";
}

// The uuid the new page gets: the caller's when free, a fresh one when absent
// or taken by a deleted page; nullopt-with-id when a live page holds it.
struct UuidChoice {
  std::string uuid;
  // When this is set, uuid is empty and must not be used; otherwise uuid is ready to insert.
  std::optional<std::int64_t> existing;
};

CoreResult<UuidChoice> choose_uuid(const sql::Connection& conn, std::optional<std::string_view> wanted) {
  if (!wanted) return UuidChoice{new_uuid(), std::nullopt};
  auto holder = conn.query_one("SELECT id, deleted_at FROM note_pages WHERE uuid = ?1", {*wanted},
                               [](const sql::Row& r) {
                                 // The second value is true for a live page, since a NULL
                                 // deleted_at means not deleted.
                                 return std::pair(r.get<std::int64_t>(0), r.is_null(1));
                               });
  if (!holder) {
    // No holder is the ordinary case and means the wanted uuid is free; other errors are passed
    // on.
    if (holder.error().is_no_rows()) return UuidChoice{std::string(*wanted), std::nullopt};
    return fail(holder.error());
  }
  auto [id, live] = *holder;
  if (live) return UuidChoice{{}, id};
  // The tombstone keeps its uuid, so the new page has to take another one, and the caller may end
  // up with a page whose uuid is not the one it asked for.
  return UuidChoice{new_uuid(), std::nullopt};
}

// The root and every page below it reached through live children, each once.
CoreResult<std::vector<std::int64_t>> collect_subtree(const sql::Connection& conn, std::int64_t root) {
  // The root goes in without a lookup, even if it is missing or already deleted; the marking
  // statements then skip it through their deleted_at test.
  std::vector<std::int64_t> all{root};
  std::unordered_set<std::int64_t> seen{root};
  std::vector<std::int64_t> level{root};
  // Goes breadth first, with one round of queries per level. If page 1 has children 2 and 3, and 4
  // lies under 2, the levels are {1}, {2, 3} and {4}; the query for {4} finds nothing and the loop
  // ends.
  while (!level.empty()) {
    std::vector<std::int64_t> next;
    // A wide level is split so that no statement binds more ids than kMaxBoundIds.
    auto r = detail::for_each_chunk(level, detail::kMaxBoundIds, [&](std::span<const std::int64_t> ids) -> CoreResult<void> {
      auto children = detail::query_ids(conn,
          "SELECT id FROM note_pages WHERE deleted_at IS NULL AND parent_id IN (" +
              sql::placeholders(ids.size()) + ")",
          detail::with_ids({}, ids));
      if (!children) return fail(children.error());
      for (auto child : *children) {
        // A parent cycle from sync would bring an ancestor back; take it once.
        if (seen.insert(child).second) next.push_back(child);
      }
      return {};
    });
    if (!r) return fail(r.error());
    // Must come before the move, which leaves `next` without contents to rely on.
    all.insert(all.end(), next.begin(), next.end());
    level = std::move(next);
  }
  return all;
}

// The marking statements of a subtree delete, in order. Each binds the time
// as ?1 and the page ids after it, between `head` and `tail`. A row keeps a
// later update time it holds and loses its texts, as every other device's
// applier leaves it.
struct SubtreeMark {
  // Ends just after the opening parenthesis of the id list; tail closes as many parentheses as
  // head leaves open.
  std::string_view head;
  std::string_view tail;
};

#define LIVE_OF_PAGES "WHERE deleted_at IS NULL AND page_id IN ("
// Opens two parentheses, hence the "))" in the entries that use it. The inner SELECT does not test
// deleted_at, so it finds the same tables whether or not note_db_tables has been marked, and it
// also reaches live fields and rows under a table deleted earlier.
#define LIVE_OF_TABLES_OF_PAGES \
  "WHERE deleted_at IS NULL AND table_id IN (SELECT id FROM note_db_tables WHERE page_id IN ("

// Each statement skips rows already deleted, so their first deletion time stands. The COALESCE is
// there because SQLite's two-argument MAX returns NULL when either side is NULL, which would wipe
// the update time. Tags have no text to blank. A new table that hangs off pages needs an entry
// here, or its rows stay live after the page is gone.
constexpr SubtreeMark kSubtreeMarks[] = {
    {"UPDATE note_blocks SET deleted_at = ?1, updated_at = MAX(COALESCE(updated_at, ''), ?1), content = '{}', "
     "plain_text = '' " LIVE_OF_PAGES, ")"},
    {"UPDATE note_attachments SET deleted_at = ?1, updated_at = MAX(COALESCE(updated_at, ''), ?1), data = X'' "
     LIVE_OF_PAGES, ")"},
    {"UPDATE note_page_tags SET deleted_at = ?1, updated_at = MAX(COALESCE(updated_at, ''), ?1) " LIVE_OF_PAGES, ")"},
    {"UPDATE note_db_fields SET deleted_at = ?1, updated_at = MAX(COALESCE(updated_at, ''), ?1), name = '', "
     "config = '{}' " LIVE_OF_TABLES_OF_PAGES, "))"},
    {"UPDATE note_db_rows SET deleted_at = ?1, updated_at = MAX(COALESCE(updated_at, ''), ?1), data = '{}' "
     LIVE_OF_TABLES_OF_PAGES, "))"},
    {"UPDATE note_db_views SET deleted_at = ?1, updated_at = MAX(COALESCE(updated_at, ''), ?1), name = '', "
     "config = '{}' " LIVE_OF_PAGES, ")"},
    {"UPDATE note_db_tables SET deleted_at = ?1, updated_at = MAX(COALESCE(updated_at, ''), ?1), name = '' "
     LIVE_OF_PAGES, ")"},
    {"UPDATE note_pages SET deleted_at = ?1, updated_at = MAX(COALESCE(updated_at, ''), ?1), title = '', "
     "icon = NULL WHERE deleted_at IS NULL AND id IN (", ")"},
};

#undef LIVE_OF_PAGES
#undef LIVE_OF_TABLES_OF_PAGES

CoreResult<void> mark_pages(const sql::Connection& conn, const SubtreeMark& mark, std::string_view ts,
                            std::span<const std::int64_t> ids) {
  // One parameter of each statement carries the time.
  return detail::for_each_chunk(ids, detail::kMaxBoundIds - 1, [&](std::span<const std::int64_t> chunk) {
    // Bare "?" placeholders number on from ?1 (2, 3, ...); spelling them
    // ?2, ?3 would make SQLite's parse quadratic in the list's length.
    std::string sql = std::string(mark.head) + sql::placeholders(chunk.size()) + std::string(mark.tail);
    // The time comes first in the list because the head refers to it as ?1, however often it
    // appears there.
    return detail::write(conn, sql, detail::with_ids({ts}, chunk));
  });
}

}  // namespace

NotePage NotePage::from_row(const sql::Row& row) {
  return NotePage{
      .id = row.get<std::int64_t>("id"),
      .uuid = row.get<std::string>("uuid"),
      .parent_id = row.get<std::optional<std::int64_t>>("parent_id"),
      .title = row.get<std::string>("title"),
      .icon = row.get<std::optional<std::string>>("icon"),
      .favorite = row.get<bool>("favorite"),
      .position = row.get<std::int64_t>("position"),
      .kind = row.get<std::string>("kind"),
      .created_at = row.get<std::string>("created_at"),
      .updated_at = row.get<std::string>("updated_at"),
      .deleted_at = row.get<std::optional<std::string>>("deleted_at"),
  };
}

CoreResult<AddPageOutcome> add(const sql::Connection& conn, std::optional<std::int64_t> parent_id,
                               std::string_view title, std::string_view kind,
                               std::optional<std::string_view> uuid) {
  auto choice = choose_uuid(conn, uuid);
  if (!choice) return fail(choice.error());
  // The existing page is returned as it stands: the parent, title and kind passed in are not
  // applied to it.
  if (choice->existing) return AddPageOutcome{AddPageOutcome::Case::Existing, *choice->existing};

  // IS rather than = because a top-level page has a NULL parent, and = never matches NULL: each
  // new top-level page would then get position 1000. With live siblings at 1000 and 2000 the new
  // page gets 3000.
  auto position = conn.query_row<std::int64_t>(
      "SELECT COALESCE(MAX(position), 0) + 1000 FROM note_pages WHERE parent_id IS ?1 AND deleted_at IS NULL",
      {parent_id});
  if (!position) return fail(position.error());
  auto inserted = detail::insert(conn,
      "INSERT INTO note_pages (uuid, parent_id, title, position, kind) VALUES (?1, ?2, ?3, ?4, ?5)",
      {choice->uuid, parent_id, trim_ws(title), *position, normalise_kind(kind)});
  if (!inserted) return fail(inserted.error());
  return AddPageOutcome{AddPageOutcome::Case::Created, *inserted};
}

CoreResult<NotePage> get(const sql::Connection& conn, std::int64_t id) {
  return conn.query_one("SELECT " PAGE_COLUMNS " FROM note_pages WHERE id = ?1", {id}, NotePage::from_row);
}

CoreResult<NotePage> get_by_uuid(const sql::Connection& conn, std::string_view uuid) {
  return conn.query_one("SELECT " PAGE_COLUMNS " FROM note_pages WHERE uuid = ?1", {uuid}, NotePage::from_row);
}

// Returns the live pages with parent_id passed through tree_parent, so a page caught in a parent
// loop may show another parent here than get reports. The stored row is not changed. The loop
// heads are worked out over all pages, deleted ones included, since that query has no deleted_at
// test.
CoreResult<std::vector<NotePage>> list(const sql::Connection& conn) {
  auto heads = detail::loop_heads(conn, "SELECT id, parent_id, uuid FROM note_pages");
  if (!heads) return fail(heads.error());
  return conn.query_map("SELECT " PAGE_COLUMNS
                        " FROM note_pages WHERE deleted_at IS NULL ORDER BY position ASC, uuid ASC",
                        {}, [&](const sql::Row& r) {
                          NotePage page = NotePage::from_row(r);
                          page.parent_id = detail::tree_parent(*heads, page.id, page.parent_id);
                          return page;
                        });
}

CoreResult<void> set_title(const sql::Connection& conn, std::int64_t id, std::string_view title, std::string_view ts) {
  return detail::write(conn, "UPDATE note_pages SET title = ?1, updated_at = ?3 WHERE id = ?2",
                           {trim_ws(title), id, ts});
}

// An absent icon binds NULL and clears the stored one; unlike the patch updates of note_db, there
// is no COALESCE to keep it.
CoreResult<void> set_icon(const sql::Connection& conn, std::int64_t id, std::optional<std::string_view> icon,
                          std::string_view ts) {
  return detail::write(conn, "UPDATE note_pages SET icon = ?1, updated_at = ?3 WHERE id = ?2", {icon, id, ts});
}

CoreResult<void> set_favorite(const sql::Connection& conn, std::int64_t id, bool favorite, std::string_view ts) {
  return detail::write(conn, "UPDATE note_pages SET favorite = ?1, updated_at = ?3 WHERE id = ?2",
                           {favorite, id, ts});
}

CoreResult<void> set_position(const sql::Connection& conn, std::int64_t id, std::int64_t position,
                              std::string_view ts) {
  return detail::write(conn, "UPDATE note_pages SET position = ?1, updated_at = ?3 WHERE id = ?2",
                           {position, id, ts});
}

CoreResult<void> move_to(const sql::Connection& conn, std::int64_t id, std::optional<std::int64_t> new_parent,
                         std::string_view ts) {
  // No new parent means a move to the top level, which cannot create a cycle, so the walk is
  // skipped.
  if (new_parent) {
    // Walk up from the new parent; meeting the moved page means the move
    // would make it its own ancestor. A page seen twice means the chain is a
    // cycle that does not pass through the moved page, so the test passes.
    auto inside = detail::chain_reaches(conn, "SELECT parent_id FROM note_pages WHERE id = ?1", *new_parent, id);
    if (!inside) return fail(inside.error());
    if (*inside) return fail(CoreError::invalid_arg("cannot move a note page into its own subtree"));
  }
  // Position is left alone, so the page sorts among its new siblings by its old number until
  // set_position changes it.
  return detail::write(conn, "UPDATE note_pages SET parent_id = ?1, updated_at = ?3 WHERE id = ?2",
                           {new_parent, id, ts});
}

CoreResult<void> delete_subtree(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  return detail::in_transaction(conn, [&]() -> CoreResult<void> {
    // The ids must be gathered before anything is marked: the walk follows live pages only and
    // would no longer find the children once they were deleted. Doing it inside the transaction
    // ties the marks to the tree that was read.
    auto pages = collect_subtree(conn, id);
    if (!pages) return fail(pages.error());
    // Each statement runs over all the pages before the next one starts, and the first error ends
    // the loop and is returned out of the transaction.
    for (const auto& mark : kSubtreeMarks) {
      if (auto r = mark_pages(conn, mark, ts, *pages); !r) return fail(r.error());
    }
    return {};
  });
}

}  // namespace calyra_core::models::note_page
