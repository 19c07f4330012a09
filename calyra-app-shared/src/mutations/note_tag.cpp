/*
 * Manages note tags and the links that attach them to pages. Tags follow the usual course of
 * writing the row and recording one operation with the stored values. Links take a further step:
 * once their create or delete is recorded, the link's key is settled in the same transaction.
 * Tagging a page twice, or untagging one that lacks the tag, succeeds without recording anything.
 */
#include "calyra_app_shared/mutations/note_tag.h"

#include "calyra_core/models/note_tag.h"
#include "calyra_core/try.h"
#include "mutations/link_key.h"
#include "mutations/note_refs.h"

namespace calyra_app_shared::mutations {
namespace {

namespace note_tag = calyra_core::models::note_tag;
using calyra_core::sql::Connection;

constexpr EntityType kNoteTag = EntityType::NoteTag;
constexpr EntityType kNotePageTag = EntityType::NotePageTag;
constexpr auto kPageTagKey = calyra_sync_engine::link_key::Family::PageTag;

}  // namespace

MutationResult<std::int64_t> add_note_tag(const Connection& conn, std::string_view name,
                                          std::optional<std::string_view> color, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    LET(id, note_tag::add(conn, name, color));
    LET(row, note_tag::get(conn, id));
    // The position is not an argument, so it comes from the read-back; a tag without a colour
    // records JSON null.
    TRY(record_create_op(conn, kNoteTag, row.uuid,
                         {{"color", nullable(row.color)}, {"name", row.name}, {"position", row.position}}, hook));
    return id;
  });
}

MutationResult<void> update_note_tag(const Connection& conn, std::int64_t id, std::string_view name,
                                     std::optional<std::string_view> color, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    // Drawn before the write so that the row and its log entry carry the same time.
    LET(ts, op_time(conn));
    TRY(note_tag::update(conn, id, name, color, ts));
    LET(row, note_tag::get(conn, id));
    // "name" carries both values; the applier takes the colour from it too.
    return record_update_op(conn, kNoteTag, row.uuid, "name",
                            {{"color", nullable(row.color)}, {"name", row.name}}, hook, ts);
  });
}

MutationResult<void> delete_note_tag(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    // Once the tag is deleted the log entry still needs its uuid, so it is taken first.
    LET(row, note_tag::get(conn, id));
    LET(ts, op_time(conn));
    TRY(note_tag::delete_tag(conn, id, ts));
    return record_delete_op(conn, kNoteTag, row.uuid, hook, ts);
  });
}

MutationResult<void> add_note_page_tag(const Connection& conn, std::int64_t page_id, std::int64_t tag_id,
                                       const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    LET(link_id, note_tag::tag_page(conn, page_id, tag_id));
    if (!link_id) return {};  // the page carries the tag already
    // The model returns only the link's row id; this read gets the uuid that both the create entry
    // and the key settlement need.
    LET(link, note_tag::get_page_tag(conn, *link_id));
    LET(page_uuid, refs::page_uuid(conn, page_id));
    LET(tag_uuid, refs::tag_uuid(conn, tag_id));
    // The link is described by the uuids of its two ends. Recording must come before settling,
    // which works on a link whose operation is already in place.
    TRY(record_create_op(conn, kNotePageTag, link.uuid, {{"page_uuid", page_uuid}, {"tag_uuid", tag_uuid}}, hook));
    return settle_link_key(conn, kPageTagKey, link.uuid);
  });
}

MutationResult<void> remove_note_page_tag(const Connection& conn, std::int64_t page_id, std::int64_t tag_id,
                                          const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    LET(ts, op_time(conn));
    // The result is the uuid of one link, or nothing if the pair had none. That single uuid is
    // used for both the delete entry and the settlement, so one untagging records one delete.
    LET(smallest, note_tag::untag_page(conn, page_id, tag_id, ts));
    if (!smallest) return {};  // no live link of the pair
    TRY(record_delete_op(conn, kNotePageTag, *smallest, hook, ts));
    return settle_link_key(conn, kPageTagKey, *smallest);
  });
}

}  // namespace calyra_app_shared::mutations
