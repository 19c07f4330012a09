// Note blocks: one row per top-level block of a page's editor document.
//
// The row's uuid is the editor's own block id; nested blocks ride inside
// their top-level block's `content`. The store keeps `content`, `block_type`
// and `plain_text` exactly as the interface sends them and reads the content
// only to find checklist blocks.
//
// Nothing here writes to the operation log: the caller records each change.
//
// Every change takes `ts`, the timestamp of the operation the caller records
// for it (sync::next_op_timestamp): the rows it writes take it as their
// update time, and those it deletes as their delete time; a row a cascade
// reaches keeps a later update time it already holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::note_block {

// One row of `note_blocks`.
struct NoteBlock {
  std::int64_t id = 0;
  std::string uuid;  // the editor's block id
  std::int64_t page_id = 0;
  std::string block_type;
  std::string content;     // the editor's block JSON, never parsed here
  std::string plain_text;  // what the note search finds
  std::int64_t position = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;

  // Reads the columns by name.
  static NoteBlock from_row(const sql::Row& row);
  bool operator==(const NoteBlock&) const = default;
};

// One checklist block of a live page, for the to-do view.
struct NoteTodoBlock {
  std::string block_uuid;
  std::string page_uuid;
  std::string page_title;
  std::string block_type;
  std::string content;
  std::int64_t position = 0;

  bool operator==(const NoteTodoBlock&) const = default;
};

// Inserts a block with all values as given. A uuid any row already holds,
// live or deleted, fails with "UNIQUE constraint failed: note_blocks.uuid";
// the interface re-keys the block on that text and adds it again.
CoreResult<std::int64_t> add(const sql::Connection& conn, std::string_view uuid, std::int64_t page_id,
                             std::string_view block_type, std::string_view content,
                             std::string_view plain_text, std::int64_t position);

// One block of add_all: the values add takes, the page aside.
struct NewBlock {
  std::string_view uuid;
  std::string_view block_type;
  std::string_view content;
  std::string_view plain_text;
  std::int64_t position = 0;
};

// Inserts the blocks of one page in the order given, each exactly as add
// inserts it, all of them or, on the first failure (add's texts), none. A
// few statements of many rows each, not one per block: the search index
// writes what a statement gave it before the next one starts, so a
// statement per block would make a segment of the index per block.
CoreResult<void> add_all(const sql::Connection& conn, std::int64_t page_id, std::span<const NewBlock> blocks);

// The block with that id or uuid, live or deleted.
CoreResult<NoteBlock> get(const sql::Connection& conn, std::int64_t id);
CoreResult<NoteBlock> get_by_uuid(const sql::Connection& conn, std::string_view uuid);

// The page's live blocks by position, ties by uuid.
CoreResult<std::vector<NoteBlock>> list_for_page(const sql::Connection& conn, std::int64_t page_id);

// Replaces content, plain text, type and position together; matches by id
// alone, live or deleted (a deleted block stays deleted).
CoreResult<void> update(const sql::Connection& conn, std::int64_t id, std::string_view content,
                        std::string_view plain_text, std::string_view block_type, std::int64_t position,
                            std::string_view ts);

// Marks a live block deleted, its content and plain text blanked as the
// devices that apply the delete blank them; type and position stay.
CoreResult<void> delete_block(const sql::Connection& conn, std::int64_t id, std::string_view ts);

// Every live block of a live page whose type is 'checkListItem' or whose
// content holds "type":"checkListItem" (ASCII case ignored), ordered by page
// uuid, then position, then block uuid.
CoreResult<std::vector<NoteTodoBlock>> list_todo_blocks(const sql::Connection& conn);

}  // namespace calyra_core::models::note_block
