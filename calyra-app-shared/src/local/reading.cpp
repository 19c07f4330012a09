/*
 * Reading list calls over lists and their saved pages. Both are addressed by local id, so no uuid
 * is resolved first and a call goes straight from in_frame to one mutation or one model query.
 * Adding answers the new id, the other writes answer nothing through as_null, and the listings
 * turn rows into DTOs with as_records. Dates and ranges are handed on as the text the caller gave.
 */
#include "calyra_app_shared/local/reading.h"

#include <utility>

#include "calyra_app_shared/local/answers.h"
#include "calyra_app_shared/mutations/reading_list.h"

namespace calyra_app_shared::local {

namespace mutations = calyra_app_shared::mutations;
namespace reading_list = calyra_core::models::reading_list;
namespace saved_page = calyra_core::models::saved_page;
using calyra_core::sql::Connection;

namespace {

// A change that answers nothing.
template <class Body>
Answer<std::monostate> change(const calyra_core::sql::Connection& db, Body&& body) {
  // The body returns the mutation's own result, and as_null drops its value while the error still
  // reaches the Answer. Captures by reference suffice as long as the body runs before this
  // function returns.
  return in_frame(db, [&](const Connection& conn) { return detail::as_null(body(conn)); });
}

}  // namespace

Answer<std::int64_t> add_reading_list(const calyra_core::sql::Connection& db, std::string name) {
  // The answered id is the list_id or reading_list_id that the other calls here take.
  return in_frame(db, [&](const Connection& conn) { return mutations::add_reading_list(conn, name); });
}

Answer<std::monostate> rename_reading_list(const calyra_core::sql::Connection& db, std::int64_t list_id,
                                           std::string name) {
  // The same steps as change(), written out in place.
  return in_frame(
      db, [&](const Connection& conn) { return detail::as_null(mutations::rename_reading_list(conn, list_id, name)); });
}

Answer<std::monostate> delete_reading_list(const calyra_core::sql::Connection& db, std::int64_t list_id) {
  return change(db, [&](const Connection& conn) { return mutations::delete_reading_list(conn, list_id); });
}

Answer<std::vector<ReadingListDto>> list_reading_lists(const calyra_core::sql::Connection& db) {
  // as_records takes the query's result as a whole, error included, so there is no separate check
  // for failure here.
  return in_frame(db,
                  [](const Connection& conn) { return detail::as_records<ReadingListDto>(reading_list::list(conn)); });
}

Answer<std::int64_t> add_saved_page(const calyra_core::sql::Connection& db, std::int64_t reading_list_id,
                                    std::string url, std::string title) {
  // The url and title are handed over unaltered; nothing is parsed or trimmed at this level.
  return in_frame(db,
                  [&](const Connection& conn) { return mutations::add_saved_page(conn, reading_list_id, url, title); });
}

Answer<std::monostate> move_saved_page(const calyra_core::sql::Connection& db, std::int64_t page_id,
                                       std::int64_t target_list_id) {
  return in_frame(db, [&](const Connection& conn) {
    // Only the target list is named. The caller doesn't say which list the page is in now, so a
    // stale view of it can't matter to this call.
    return detail::as_null(mutations::move_saved_page(conn, page_id, target_list_id));
  });
}

Answer<std::monostate> set_page_favicon(const calyra_core::sql::Connection& db, std::int64_t page_id,
                                        std::optional<std::string> favicon) {
  // An absent favicon is passed on as an empty optional, which stays distinct from an empty
  // string.
  return change(db, [&](const Connection& conn) { return mutations::set_page_favicon(conn, page_id, favicon); });
}

Answer<std::monostate> delete_saved_page(const calyra_core::sql::Connection& db, std::int64_t page_id) {
  return change(db, [&](const Connection& conn) { return mutations::delete_saved_page(conn, page_id); });
}

Answer<std::monostate> set_page_archived(const calyra_core::sql::Connection& db, std::int64_t page_id, bool archived) {
  return in_frame(db, [&](const Connection& conn) {
    // One call serves both directions: true archives the page and false brings it back.
    return detail::as_null(mutations::set_page_archived(conn, page_id, archived));
  });
}

Answer<std::monostate> set_page_completed(const calyra_core::sql::Connection& db, std::int64_t page_id, bool completed,
                                          std::string completed_on) {
  // Always present, so the model's fallback to today is never used.
  const std::optional<std::string> date = std::move(completed_on);
  // The date is passed along even when completed is false, so callers must supply completed_on in
  // both cases. The optional wraps an empty string too, and that still counts as present.
  return change(db,
                [&](const Connection& conn) { return mutations::set_page_completed(conn, page_id, completed, date); });
}

Answer<std::vector<SavedPageDto>> list_saved_pages(const calyra_core::sql::Connection& db,
                                                   std::int64_t reading_list_id) {
  return in_frame(db, [&](const Connection& conn) {
    // Uses the model's plain listing; pages that are archived come through
    // list_saved_pages_with_archived.
    return detail::as_records<SavedPageDto>(saved_page::list_for_list(conn, reading_list_id));
  });
}

Answer<std::vector<SavedPageDto>> list_saved_pages_with_archived(const calyra_core::sql::Connection& db,
                                                                 std::int64_t reading_list_id) {
  return in_frame(db, [&](const Connection& conn) {
    // The final true is what asks for archived pages as well; otherwise the listing is for the
    // same single list.
    return detail::as_records<SavedPageDto>(saved_page::list_for_list_with(conn, reading_list_id, true));
  });
}

Answer<std::vector<SavedPageDto>> list_saved_pages_created_in_range(const calyra_core::sql::Connection& db,
                                                                    std::string from, std::string to) {
  return in_frame(db, [&](const Connection& conn) {
    // No list id is passed, so the range runs across reading lists. The two bounds go to the model
    // as text, in the order from, to; how the ends are treated is decided there.
    return detail::as_records<SavedPageDto>(saved_page::list_created_in_range(conn, from, to));
  });
}

Answer<std::vector<SavedPageDto>> list_saved_pages_completed_in_range(const calyra_core::sql::Connection& db,
                                                                      std::string from, std::string to) {
  return in_frame(db, [&](const Connection& conn) {
    // Takes its bounds like the listing by creation, but selects on completion instead.
    return detail::as_records<SavedPageDto>(saved_page::list_completed_in_range(conn, from, to));
  });
}

Answer<UnreadPageCounts> unread_page_counts(const calyra_core::sql::Connection& db) {
  return in_frame(db, [](const Connection& conn) -> calyra_core::CoreResult<UnreadPageCounts> {
    auto counts = saved_page::unread_counts(conn);
    // Must come before the value is touched, since a failed result holds none. The error is
    // wrapped again because the model's result and this one carry different value types.
    if (!counts) return calyra::unexpected(std::move(counts.error()));
    // Copies the model's entries into the answer's container through an iterator pair. No entries
    // give an empty container, not an error.
    return UnreadPageCounts(counts->begin(), counts->end());
  });
}

}  // namespace calyra_app_shared::local
