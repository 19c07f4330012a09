/*
 * Keeps the content blocks of note pages: single and bulk inserts, lookups, edits and soft
 * deletes. A bulk insert cuts its input into power-of-two batches and writes them in one
 * transaction. The listings leave out deleted rows and break ties in position by uuid, while the
 * lookups by id or uuid return deleted rows too. Update times come from the caller.
 */
#include "calyra_core/models/note_block.h"

#include "models/model_support.h"

#define BLOCK_COLUMNS \
  "id, uuid, page_id, block_type, content, plain_text, position, created_at, updated_at, deleted_at"

namespace calyra_core::models::note_block {

NoteBlock NoteBlock::from_row(const sql::Row& row) {
  return NoteBlock{
      .id = row.get<std::int64_t>("id"),
      .uuid = row.get<std::string>("uuid"),
      .page_id = row.get<std::int64_t>("page_id"),
      .block_type = row.get<std::string>("block_type"),
      .content = row.get<std::string>("content"),
      .plain_text = row.get<std::string>("plain_text"),
      .position = row.get<std::int64_t>("position"),
      .created_at = row.get<std::string>("created_at"),
      .updated_at = row.get<std::string>("updated_at"),
      .deleted_at = row.get<std::optional<std::string>>("deleted_at"),
  };
}

// Uuid and position are stored as given; unlike an attachment, a block gets no generated uuid
// here, and no end-of-page position is worked out.
CoreResult<std::int64_t> add(const sql::Connection& conn, std::string_view uuid, std::int64_t page_id,
                             std::string_view block_type, std::string_view content,
                             std::string_view plain_text, std::int64_t position) {
  return detail::insert(conn,
      "INSERT INTO note_blocks (uuid, page_id, block_type, content, plain_text, position) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      {uuid, page_id, block_type, content, plain_text, position});
}

namespace {

// Rows per statement: the largest power of two up to this that the blocks
// still to insert fill, so that a few texts, each compiled once and then
// taken from the statement cache, serve batches of every size. Six values
// a row stay far under SQLite's limit on a statement's parameters.
constexpr std::size_t kMostRowsPerInsert = 256;

// Halves 256 until it fits in what is left. For 300 blocks, successive calls return 256, 32, 8 and
// 4. A `left` of zero returns zero, on which add_all would never advance; its loop condition keeps
// that from happening.
std::size_t rows_for(std::size_t left) {
  std::size_t rows = kMostRowsPerInsert;
  while (rows > left) rows /= 2;
  return rows;
}

CoreResult<void> insert_rows(const sql::Connection& conn, std::int64_t page_id,
                             std::span<const NewBlock> blocks) {
  std::string statement = "INSERT INTO note_blocks (uuid, page_id, block_type, content, plain_text, position) VALUES ";
  std::vector<sql::Param> params;
  params.reserve(blocks.size() * 6);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // The text depends on the number of rows alone, so two batches of equal size produce the same
    // string and can share one cached statement.
    statement += i == 0 ? "(?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?)";
    const NewBlock& b = blocks[i];
    // Bare placeholders bind by order, so these six values must follow the column list above
    // exactly, and the count must agree with the groups of six question marks.
    params.insert(params.end(), {b.uuid, page_id, b.block_type, b.content, b.plain_text, b.position});
  }
  auto changed = conn.execute_cached(statement, params);
  if (!changed) return fail(changed.error());
  return {};
}

}  // namespace

CoreResult<void> add_all(const sql::Connection& conn, std::int64_t page_id, std::span<const NewBlock> blocks) {
  // One transaction spans all batches, so that a page's blocks are stored together or not at all.
  // An empty span runs no insert and succeeds.
  return detail::in_transaction(conn, [&]() -> CoreResult<void> {
    for (std::size_t at = 0; at < blocks.size();) {
      const std::size_t rows = rows_for(blocks.size() - at);
      // The subspan stays in range because rows_for never returns more than the number of blocks
      // left.
      if (auto r = insert_rows(conn, page_id, blocks.subspan(at, rows)); !r) return r;
      at += rows;
    }
    return {};
  });
}

CoreResult<NoteBlock> get(const sql::Connection& conn, std::int64_t id) {
  return conn.query_one("SELECT " BLOCK_COLUMNS " FROM note_blocks WHERE id = ?1", {id}, NoteBlock::from_row);
}

CoreResult<NoteBlock> get_by_uuid(const sql::Connection& conn, std::string_view uuid) {
  return conn.query_one("SELECT " BLOCK_COLUMNS " FROM note_blocks WHERE uuid = ?1", {uuid},
                        NoteBlock::from_row);
}

// The uuid tie-break keeps the order the same from call to call when two blocks share a position.
CoreResult<std::vector<NoteBlock>> list_for_page(const sql::Connection& conn, std::int64_t page_id) {
  return conn.query_map("SELECT " BLOCK_COLUMNS
                        " FROM note_blocks WHERE page_id = ?1 AND deleted_at IS NULL"
                        " ORDER BY position ASC, uuid ASC",
                        {page_id}, NoteBlock::from_row);
}

// Overwrites all four values, with no way to leave one out: to change only the position, the
// caller must pass the current content, plain text and type as well.
CoreResult<void> update(const sql::Connection& conn, std::int64_t id, std::string_view content,
                        std::string_view plain_text, std::string_view block_type, std::int64_t position,
                            std::string_view ts) {
  return detail::write(conn, 
      "UPDATE note_blocks SET content = ?1, plain_text = ?2, block_type = ?3, position = ?4, "
      "updated_at = ?6 WHERE id = ?5",
      {content, plain_text, block_type, position, id, ts});
}

CoreResult<void> delete_block(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  return detail::write(conn, 
      // Blanked as every other device's applier leaves it.
      "UPDATE note_blocks SET deleted_at = ?2, updated_at = ?2, content = '{}', plain_text = '' "
      "WHERE id = ?1 AND deleted_at IS NULL",
      {id, ts});
}

// Finds check list items both as whole blocks and nested in another block's content. The nested
// test compares serialized text, so it relies on content being written without a space after the
// colon. Blocks of a deleted page are left out even if they are themselves live, and ordering by
// page uuid first keeps each page's blocks together.
CoreResult<std::vector<NoteTodoBlock>> list_todo_blocks(const sql::Connection& conn) {
  return conn.query_map(
      "SELECT b.uuid, p.uuid, p.title, b.block_type, b.content, b.position "
      "FROM note_blocks b JOIN note_pages p ON p.id = b.page_id "
      "WHERE b.deleted_at IS NULL AND p.deleted_at IS NULL "
      "AND (b.block_type = 'checkListItem' OR b.content LIKE '%\"type\":\"checkListItem\"%') "
      "ORDER BY p.uuid ASC, b.position ASC, b.uuid ASC",
      {}, [](const sql::Row& r) {
        // Read by index because both tables supply a column called uuid; these numbers must follow
        // the SELECT list.
        return NoteTodoBlock{
            .block_uuid = r.get<std::string>(0),
            .page_uuid = r.get<std::string>(1),
            .page_title = r.get<std::string>(2),
            .block_type = r.get<std::string>(3),
            .content = r.get<std::string>(4),
            .position = r.get<std::int64_t>(5),
        };
      });
}

}  // namespace calyra_core::models::note_block
