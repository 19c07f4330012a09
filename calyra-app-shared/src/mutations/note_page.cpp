/*
 * Creates, edits, moves and deletes note pages and records each change. The setters for title,
 * icon, favorite and position differ only in the model call and the value taken from the stored
 * row, so they share update_field. Adding, moving and deleting run their own transactions, because
 * they need a parent's uuid or a check before the write. Apart from a repeated add, which records
 * nothing, each call that succeeds passes on one operation for the page it was given.
 */
#include "calyra_app_shared/mutations/note_page.h"

#include "calyra_core/models/note_page.h"
#include "calyra_core/try.h"
#include "mutations/note_refs.h"

namespace calyra_app_shared::mutations {
namespace {

namespace note_page = calyra_core::models::note_page;
using calyra_core::sql::Connection;
using nlohmann::json;

constexpr EntityType kNotePage = EntityType::NotePage;

// Reads the page back after `write` and records one update of `field` with
// the value `value_of` takes from the stored row.
template <class Write, class ValueOf>
MutationResult<void> update_field(const Connection& conn, std::int64_t id, std::string_view field,
                                  const ResealHook& hook, Write write, ValueOf value_of) {
  // `write` receives the timestamp and must store it with the row; the page is read only
  // afterwards, so the recorded value is the one the table holds.
  return record_field_update(
      conn, kNotePage, field, hook, write, [&] { return note_page::get(conn, id); }, value_of);
}

}  // namespace

MutationResult<std::int64_t> add_note_page(const Connection& conn, std::optional<std::int64_t> parent_id,
                                           std::string_view title, std::string_view kind,
                                           std::optional<std::string_view> uuid, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    // With a uuid from the caller the add can be repeated: the second call gets the first page's
    // id and stops before the recording, so no second create is made.
    LET(added, note_page::add(conn, parent_id, title, kind, uuid));
    // The caller's uuid already names this live page: a repeated request.
    if (!added.created()) return added.id;
    LET(row, note_page::get(conn, added.id));
    // Resolved from the argument; without a parent the value is JSON null and the page sits at the
    // top level.
    LET(parent_uuid, refs::page_uuid_or_null(conn, parent_id));
    TRY(record_create_op(conn, kNotePage, row.uuid,
                         {{"favorite", row.favorite},
                          {"icon", nullable(row.icon)},
                          {"kind", row.kind},
                          {"parent_uuid", parent_uuid},
                          {"position", row.position},
                          {"title", row.title}},
                         hook));
    return added.id;
  });
}

MutationResult<void> set_note_page_title(const Connection& conn, std::int64_t id, std::string_view title,
                                         const ResealHook& hook) {
  return update_field(
      conn, id, "title", hook, [&](std::string_view ts) { return note_page::set_title(conn, id, title, ts); },
      [](const note_page::NotePage& p) { return json(p.title); });
}

MutationResult<void> set_note_page_icon(const Connection& conn, std::int64_t id,
                                        std::optional<std::string_view> icon, const ResealHook& hook) {
  // An empty icon clears it, and nullable then records JSON null, not an empty string.
  return update_field(
      conn, id, "icon", hook, [&](std::string_view ts) { return note_page::set_icon(conn, id, icon, ts); },
      [](const note_page::NotePage& p) { return nullable(p.icon); });
}

MutationResult<void> set_note_page_favorite(const Connection& conn, std::int64_t id, bool favorite,
                                            const ResealHook& hook) {
  return update_field(
      conn, id, "favorite", hook, [&](std::string_view ts) { return note_page::set_favorite(conn, id, favorite, ts); },
      [](const note_page::NotePage& p) { return json(p.favorite); });
}

MutationResult<void> set_note_page_position(const Connection& conn, std::int64_t id, std::int64_t position,
                                            const ResealHook& hook) {
  // Only this page's position is recorded. Unlike a list reorder, no siblings are read, so a
  // caller that shifts several pages has to set each one.
  return update_field(
      conn, id, "position", hook, [&](std::string_view ts) { return note_page::set_position(conn, id, position, ts); },
      [](const note_page::NotePage& p) { return json(p.position); });
}

MutationResult<void> set_note_page_parent(const Connection& conn, std::int64_t id,
                                          std::optional<std::int64_t> parent_id, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    LET(ts, op_time(conn));
    // The move comes before the parent's lookup, so a parent that cannot be read fails after the
    // row has changed, and the transaction has to undo it.
    TRY(note_page::move_to(conn, id, parent_id, ts));
    LET(row, note_page::get(conn, id));
    LET(parent_uuid, refs::page_uuid_or_null(conn, parent_id));
    return record_update_op(conn, kNotePage, row.uuid, "parent_uuid", parent_uuid, hook, ts);
  });
}

MutationResult<void> delete_note_page(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    // Read first: a page of no row fails here, before anything is written.
    LET(row, note_page::get(conn, id));
    LET(ts, op_time(conn));
    // The model deletes the page with everything below it, but one delete is recorded, for the top
    // page alone. Deleting a page with two children therefore records one operation, not three.
    TRY(note_page::delete_subtree(conn, id, ts));
    return record_delete_op(conn, kNotePage, row.uuid, hook, ts);
  });
}

}  // namespace calyra_app_shared::mutations
