#include "calyra_app_shared/local/note_blocks.h"

#include "calyra_app_shared/mutations/note_block.h"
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

CoreResult<std::int64_t> block_id(const Connection& conn, const std::string& uuid) {
  LET(block, note_block::get_by_uuid(conn, uuid));
  return block.id;
}

}  // namespace

Answer<std::monostate> add_note_block(const calyra_core::sql::Connection& db, std::string uuid, std::string page_uuid,
                                      std::string block_type, std::string content, std::string plain_text,
                                      std::int64_t position) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    LET(page, note_page::get_by_uuid(conn, page_uuid));
    TRY(mutations::add_note_block(conn, uuid, page.id, block_type, content, plain_text, position));
    return std::monostate{};
  });
}

Answer<std::monostate> update_note_block(const calyra_core::sql::Connection& db, std::string uuid, std::string content,
                                         std::string plain_text, std::string block_type, std::int64_t position) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    LET(id, block_id(conn, uuid));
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
      out.push_back({std::move(block.uuid), page_uuid, std::move(block.block_type), std::move(block.content),
                     std::move(block.plain_text), block.position, std::move(block.updated_at)});
    }
    return out;
  });
}

Answer<std::vector<NoteTodoBlockDto>> list_note_todo_blocks(const calyra_core::sql::Connection& db) {
  return in_frame(db, [&](const Connection& conn) -> CoreResult<std::vector<NoteTodoBlockDto>> {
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
    for (auto& hit : hits) {
      out.push_back({std::move(hit.page_uuid), std::move(hit.page_title), std::move(hit.block_uuid),
                     std::move(hit.snippet), hit.rank});
    }
    return out;
  });
}

}  // namespace calyra_app_shared::local
