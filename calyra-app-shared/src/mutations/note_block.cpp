/*
 * Adds, updates and deletes note blocks and records each change in the transaction that makes it.
 * Single adds and updates read the row back and record what was stored. The batch add skips that
 * read: it inserts all rows at once and builds each create value from the caller's block, in the
 * same shape as a single add. Updates and deletes draw their timestamp first and use it for both
 * the row and the log entry.
 */
#include "calyra_app_shared/mutations/note_block.h"

#include "calyra_core/json/writer.h"
#include "calyra_core/models/note_block.h"
#include "calyra_core/try.h"
#include "mutations/note_refs.h"

namespace calyra_app_shared::mutations {
namespace {

namespace note_block = calyra_core::models::note_block;
using calyra_core::sql::Connection;

constexpr EntityType kNoteBlock = EntityType::NoteBlock;

// The create value of a new block, as record_create_op would write it from
// the row: its members in ascending byte order.
std::string create_value(const note_block::NewBlock& block, std::string_view page_uuid) {
  // The writer is fed members one by one, so their order is kept by hand here, whereas
  // nlohmann::json sorts object keys by itself. A new member must go in its sorted place, as
  // "page_uuid" stands before "plain_text" because a comes before l.
  calyra_core::json::Writer w;
  w.begin_object()
      .member("block_type", block.block_type)
      .member("content", block.content)
      .member("page_uuid", page_uuid)
      .member("plain_text", block.plain_text)
      .key("position")
      .integer(block.position)
      .end_object();
  return w.take();
}

}  // namespace

MutationResult<std::int64_t> add_note_block(const Connection& conn, std::string_view uuid, std::int64_t page_id,
                                            std::string_view block_type, std::string_view content,
                                            std::string_view plain_text, std::int64_t position,
                                            const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    LET(id, note_block::add(conn, uuid, page_id, block_type, content, plain_text, position));
    LET(row, note_block::get(conn, id));
    LET(page_uuid, refs::page_uuid(conn, page_id));
    TRY(record_create_op(conn, kNoteBlock, row.uuid,
                         {{"block_type", row.block_type},
                          {"content", row.content},
                          {"page_uuid", page_uuid},
                          {"plain_text", row.plain_text},
                          {"position", row.position}},
                         hook));
    return id;
  });
}

MutationResult<void> add_note_blocks(const Connection& conn, std::int64_t page_id,
                                     std::span<const note_block::NewBlock> blocks, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    // Looked up once for the whole batch and ahead of the insert, so an unreadable page fails
    // before any block is written.
    LET(page_uuid, refs::page_uuid(conn, page_id));
    // All rows go in before the first log entry. The entries are then built from `blocks` without
    // a read-back, so each block must already hold the uuid and position its row is stored with.
    // An empty span records nothing.
    TRY(note_block::add_all(conn, page_id, blocks));
    for (const note_block::NewBlock& block : blocks) {
      TRY(record_batch_create_op(conn, kNoteBlock, block.uuid, create_value(block, page_uuid), hook));
    }
    return {};
  });
}

MutationResult<void> update_note_block(const Connection& conn, std::int64_t id, std::string_view content,
                                       std::string_view plain_text, std::string_view block_type,
                                       std::int64_t position, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    LET(ts, op_time(conn));
    TRY(note_block::update(conn, id, content, plain_text, block_type, position, ts));
    // The caller passes a row id only, so this read supplies the uuid as well as the stored
    // values.
    LET(row, note_block::get(conn, id));
    // One field for the whole block: other devices take all four values.
    return record_update_op(conn, kNoteBlock, row.uuid, "content",
                            {{"block_type", row.block_type},
                             {"content", row.content},
                             {"plain_text", row.plain_text},
                             {"position", row.position}},
                            hook, ts);
  });
}

MutationResult<void> delete_note_block(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    // The uuid has to be fetched while the call can still fail without having written anything.
    LET(row, note_block::get(conn, id));
    LET(ts, op_time(conn));
    TRY(note_block::delete_block(conn, id, ts));
    return record_delete_op(conn, kNoteBlock, row.uuid, hook, ts);
  });
}

}  // namespace calyra_app_shared::mutations
