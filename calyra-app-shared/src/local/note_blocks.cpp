/*
 * Reads and changes note blocks that the interface names by uuid, while the mutations take local
 * ids. Requests for one block or page resolve the uuid inside in_frame and then do their work
 * there. The bulk add has an extra stage in front: it parses a JSON text into blocks that own
 * their strings, builds rows over them, and only then enters in_frame. List and search results are
 * built by moving the texts of the model's rows into DTOs.
 */
#include "calyra_app_shared/local/note_blocks.h"

#include "calyra_app_shared/mutations/note_block.h"
#include "calyra_core/json/reader.h"
#include "calyra_core/models/note_block.h"
#include "calyra_core/models/note_page.h"
#include "calyra_core/models/note_search.h"
#include "calyra_core/try.h"

namespace calyra_app_shared::local {

namespace mutations = calyra_app_shared::mutations;
namespace note_block = calyra_core::models::note_block;
namespace note_page = calyra_core::models::note_page;
namespace note_search = calyra_core::models::note_search;
using calyra_core::CoreResult;
using calyra_core::sql::Connection;
using mutations::MutationResult;

namespace {

// Update and delete share this lookup; their LET passes a failure on, so the mutation doesn't run
// without a valid id.
CoreResult<std::int64_t> block_id(const Connection& conn, const std::string& uuid) {
  LET(block, note_block::get_by_uuid(conn, uuid));
  return block.id;
}

// A block as the interface sends it; the model's NewBlock views its texts.
struct NewBlock {
  // The strings are owned here so that the model's views have something to point at, and these
  // blocks must outlive the rows built from them.
  std::string uuid;
  std::string block_type;
  std::string content;
  std::string plain_text;
  std::int64_t position = 0;
};

// The result is either the full list or an error. If parsing fails partway, the blocks read so far
// are dropped with out.
calyra_core::json::Result<std::vector<NewBlock>> read_blocks(std::string_view text) {
  namespace json = calyra_core::json;
  // The order of this table is tied to the switch below, which picks the member by index:
  // plainText is at index 3 and so fills plain_text. A field inserted in the middle shifts every
  // later case.
  static constexpr json::Field kFields[] = {{"uuid", json::Need::Required},
                                            {"blockType", json::Need::Required},
                                            {"content", json::Need::Required},
                                            {"plainText", json::Need::Required},
                                            {"position", json::Need::Required}};
  std::vector<NewBlock> out;
  auto done = json::parse(text, [&](json::Reader& in) {
    return json::assign_list(out, in, [](json::Reader& r) -> json::Result<NewBlock> {
      NewBlock block;
      auto read = r.read_struct({"NewBlock", kFields}, [&](std::size_t i, json::Reader& field) -> json::Result<void> {
        switch (i) {
          case 0: return json::assign(block.uuid, field.read_string());
          case 1: return json::assign(block.block_type, field.read_string());
          case 2: return json::assign(block.content, field.read_string());
          case 3: return json::assign(block.plain_text, field.read_string());
          // This branch stands for index 4, position, the one field read as an integer. A sixth
          // field without a case of its own would land here too.
          default: return json::assign(block.position, field.read_i64());
        }
      });
      // The error is moved into a new result because read carries no block, while this lambda must
      // return one or fail.
      if (!read) return calyra::unexpected(std::move(read).error());
      return block;
    });
  });
  if (!done) return calyra::unexpected(std::move(done).error());
  return out;
}

}  // namespace

Answer<std::monostate> add_note_blocks(const calyra_core::sql::Connection& db, std::string page_uuid,
                                       std::string blocks) {
  // Parsing comes before in_frame, so malformed JSON is answered without any work on the database.
  auto parsed = read_blocks(blocks);
  // The prefix tells the caller which argument was bad: a parse error shown as "x" is answered as
  // "invalid argument: blocks: x".
  if (!parsed) return calyra::unexpected("invalid argument: blocks: " + parsed.error().display());
  std::vector<note_block::NewBlock> rows;
  rows.reserve(parsed->size());
  // The rows view strings inside parsed, so parsed must stay alive and unchanged until the
  // mutation is done. b has to be a reference for the same reason: a copy would die at the end of
  // each pass and leave the views dangling.
  for (const NewBlock& b : *parsed) rows.push_back({b.uuid, b.block_type, b.content, b.plain_text, b.position});
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    LET(page, note_page::get_by_uuid(conn, page_uuid));
    // The whole batch goes to a single mutation call under one page id, so all blocks of a request
    // belong to the same page.
    TRY(mutations::add_note_blocks(conn, page.id, rows));
    return std::monostate{};
  });
}

Answer<std::monostate> add_note_block(const calyra_core::sql::Connection& db, std::string uuid, std::string page_uuid,
                                      std::string block_type, std::string content, std::string plain_text,
                                      std::int64_t position) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    LET(page, note_page::get_by_uuid(conn, page_uuid));
    // The caller supplies the uuid of the new block, so nothing has to be read back or returned.
    TRY(mutations::add_note_block(conn, uuid, page.id, block_type, content, plain_text, position));
    return std::monostate{};
  });
}

Answer<std::monostate> update_note_block(const calyra_core::sql::Connection& db, std::string uuid, std::string content,
                                         std::string plain_text, std::string block_type, std::int64_t position) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    LET(id, block_id(conn, uuid));
    // None of the values is optional, so a caller that changes only the position must send the
    // current texts and type as well.
    TRY(mutations::update_note_block(conn, id, content, plain_text, block_type, position));
    return std::monostate{};
  });
}

Answer<std::monostate> delete_note_block(const calyra_core::sql::Connection& db, std::string uuid) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    LET(id, block_id(conn, uuid));
    TRY(mutations::delete_note_block(conn, id));
    return std::monostate{};
  });
}

Answer<std::vector<NoteBlockDto>> list_note_blocks(const calyra_core::sql::Connection& db, std::string page_uuid) {
  return in_frame(db, [&](const Connection& conn) -> CoreResult<std::vector<NoteBlockDto>> {
    LET(page, note_page::get_by_uuid(conn, page_uuid));
    LET(blocks, note_block::list_for_page(conn, page.id));
    std::vector<NoteBlockDto> out;
    out.reserve(blocks.size());
    for (auto& block : blocks) {
      // page_uuid is copied because every block needs it, while the block's own texts can be moved
      // since blocks is dropped after the loop.
      out.push_back({std::move(block.uuid), page_uuid, std::move(block.block_type), std::move(block.content),
                     std::move(block.plain_text), block.position, std::move(block.updated_at)});
    }
    return out;
  });
}

Answer<std::vector<NoteTodoBlockDto>> list_note_todo_blocks(const calyra_core::sql::Connection& db) {
  return in_frame(db, [&](const Connection& conn) -> CoreResult<std::vector<NoteTodoBlockDto>> {
    // Each row already carries its page's uuid and title, which spares a page lookup per block.
    LET(rows, note_block::list_todo_blocks(conn));
    std::vector<NoteTodoBlockDto> out;
    out.reserve(rows.size());
    for (auto& row : rows) {
      out.push_back({std::move(row.block_uuid), std::move(row.page_uuid), std::move(row.page_title),
                     std::move(row.block_type), std::move(row.content), row.position});
    }
    return out;
  });
}

Answer<std::vector<NoteSearchHitDto>> search_notes(const calyra_core::sql::Connection& db, std::string query) {
  return in_frame(db, [&](const Connection& conn) -> CoreResult<std::vector<NoteSearchHitDto>> {
    LET(hits, note_search::search(conn, query));
    std::vector<NoteSearchHitDto> out;
    out.reserve(hits.size());
    // The loop keeps the order in which the model returned the hits and passes each rank along.
    for (auto& hit : hits) {
      out.push_back({std::move(hit.page_uuid), std::move(hit.page_title), std::move(hit.block_uuid),
                     std::move(hit.snippet), hit.rank});
    }
    return out;
  });
}

}  // namespace calyra_app_shared::local
