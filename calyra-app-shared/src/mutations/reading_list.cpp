/*
 * Changes reading lists and the pages saved in them, and records an op for each change. A create
 * writes through the model, reads the new row back and builds the op from it, while field changes
 * and deletes go through record_field_update and record_row_delete with callbacks that read and
 * write the row. A saved page refers to its list by row id in the database but by the list's uuid
 * in the op, so adding or moving a page also reads the list. An error at one step stops the steps
 * after it.
 */
#include "calyra_app_shared/mutations/reading_list.h"

#include "calyra_core/models/reading_list.h"
#include "calyra_core/models/saved_page.h"
#include "calyra_core/try.h"

namespace calyra_app_shared::mutations {
namespace {

namespace reading_list = calyra_core::models::reading_list;
namespace saved_page = calyra_core::models::saved_page;
using calyra_core::sql::Connection;
using nlohmann::json;

constexpr EntityType kList = EntityType::ReadingList;
constexpr EntityType kPage = EntityType::SavedPage;

// Binds the page type and the read-back for changes of a single field. The callbacks borrow the
// caller's parameters by reference and are valid only during this call.
template <class Write, class ValueOf>
MutationResult<void> update_page(const Connection& conn, std::int64_t id, std::string_view field,
                                 const ResealHook& hook, Write write, ValueOf value_of) {
  return record_field_update(
      conn, kPage, field, hook, write, [&] { return saved_page::get(conn, id); }, value_of);
}

}  // namespace

// --- Reading lists --------------------------------------------------------------

MutationResult<std::int64_t> add_reading_list(const Connection& conn, std::string_view name,
                                              const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    LET(id, reading_list::add(conn, name));
    // The position is not an argument, so both it and the uuid can come only from the stored row.
    LET(row, reading_list::get(conn, id));
    TRY(record_create_op(conn, kList, row.uuid, {{"name", row.name}, {"position", row.position}}, hook));
    return id;
  });
}

// Lists have just this one field change, so it calls record_field_update directly where pages go
// through update_page.
MutationResult<void> rename_reading_list(const Connection& conn, std::int64_t id, std::string_view name,
                                         const ResealHook& hook) {
  return record_field_update(
      conn, kList, "name", hook, [&](std::string_view ts) { return reading_list::rename(conn, id, name, ts); },
      [&] { return reading_list::get(conn, id); },
      [](const reading_list::ReadingList& l) { return json(l.name); });
}

MutationResult<void> delete_reading_list(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  return record_row_delete(
      conn, kList, hook, [&] { return reading_list::get(conn, id); },
      [&](std::string_view ts) { return reading_list::delete_(conn, id, ts); });
}

// --- Saved pages ----------------------------------------------------------------

MutationResult<std::int64_t> add_saved_page(const Connection& conn, std::int64_t list_id, std::string_view url,
                                            std::string_view title, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    LET(id, saved_page::add(conn, list_id, url, title));
    LET(row, saved_page::get(conn, id));
    // Read only for its uuid, which stands for the list in the op. If the list can't be read, the
    // call fails before a create is recorded.
    LET(owner, reading_list::get(conn, list_id));
    TRY(record_create_op(conn, kPage, row.uuid,
                         {{"reading_list_uuid", owner.uuid}, {"title", row.title}, {"url", row.url}}, hook));
    return id;
  });
}

MutationResult<void> move_saved_page(const Connection& conn, std::int64_t id, std::int64_t list_id,
                                     const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    // One time serves both the model's write and the op, so the page and its op agree on when the
    // move happened.
    LET(ts, op_time(conn));
    TRY(saved_page::move_to_list(conn, id, list_id, ts));
    LET(row, saved_page::get(conn, id));
    // Looks up the list that was asked for. Its uuid is a second read that may fail, which is why
    // the move is written out and not passed to update_page, whose value callbacks return plain
    // JSON.
    LET(target, reading_list::get(conn, list_id));
    // The vault hook reads this field as a possible change of vault.
    return record_update_op(conn, kPage, row.uuid, "reading_list_uuid", target.uuid, hook, ts);
  });
}

// The request is a flag, but the op carries the archived_at the row holds after the write. Sending
// the flag would lose the time.
MutationResult<void> set_page_archived(const Connection& conn, std::int64_t id, bool archived,
                                       const ResealHook& hook) {
  return update_page(
      conn, id, "archived_at", hook,
      [&](std::string_view ts) { return saved_page::set_archived(conn, id, archived, ts); },
      [](const saved_page::SavedPage& p) { return nullable(p.archived_at); });
}

MutationResult<void> set_page_favicon(const Connection& conn, std::int64_t id,
                                      const std::optional<std::string>& favicon, const ResealHook& hook) {
  return update_page(
      conn, id, "favicon", hook, [&](std::string_view ts) { return saved_page::set_favicon(conn, id, favicon, ts); },
      [](const saved_page::SavedPage& p) { return nullable(p.favicon); });
}

// The caller may give the completion time or leave it out. Either way the op reports the time
// found in the row afterwards.
MutationResult<void> set_page_completed(const Connection& conn, std::int64_t id, bool completed,
                                        const std::optional<std::string>& completed_at, const ResealHook& hook) {
  return update_page(
      conn, id, "complete", hook,
      [&](std::string_view ts) { return saved_page::set_completed(conn, id, completed, completed_at, ts); },
      [&](const saved_page::SavedPage& p) {
        // The flag is the one requested and the time is the stored one. Reopening a page whose
        // completed_at is then empty gives {"completed": false, "completed_at": null}.
        return json{{"completed", completed}, {"completed_at", nullable(p.completed_at)}};
      });
}

MutationResult<void> delete_saved_page(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  return record_row_delete(
      conn, kPage, hook, [&] { return saved_page::get(conn, id); },
      [&](std::string_view ts) { return saved_page::delete_(conn, id, ts); });
}

}  // namespace calyra_app_shared::mutations
