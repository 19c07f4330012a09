#include "calyra_core/models/note_search.h"

#include "calyra_core/models/global_search.h"
#include "calyra_core/text.h"

namespace calyra_core::models::note_search {
namespace {

constexpr std::string_view kFts = R"sql(SELECT page_uuid, page_title, block_uuid, snippet, rank FROM (
SELECT p.uuid AS page_uuid, p.title AS page_title, NULL AS block_uuid,
       snippet(note_page_fts, 0, '', '', '…', 12) AS snippet, bm25(note_page_fts) AS rank
  FROM note_page_fts JOIN note_pages p ON p.id = note_page_fts.rowid
 WHERE note_page_fts MATCH ?1 AND p.deleted_at IS NULL
UNION ALL
SELECT p.uuid, p.title, b.uuid, snippet(note_block_fts, 0, '', '', '…', 12), bm25(note_block_fts)
  FROM note_block_fts JOIN note_blocks b ON b.id = note_block_fts.rowid
  JOIN note_pages p ON p.id = b.page_id
 WHERE note_block_fts MATCH ?1 AND b.deleted_at IS NULL AND p.deleted_at IS NULL
) ORDER BY rank ASC LIMIT 40)sql";

constexpr std::string_view kLike = R"sql(SELECT page_uuid, page_title, block_uuid, snippet, rank FROM (
SELECT p.uuid AS page_uuid, p.title AS page_title, NULL AS block_uuid,
       substr(p.title, 1, 80) AS snippet, 0.0 AS rank
  FROM note_pages p
 WHERE p.title LIKE '%' || ?1 || '%' AND p.deleted_at IS NULL
UNION ALL
SELECT p.uuid, p.title, b.uuid, substr(b.plain_text, 1, 80), 1.0
  FROM note_blocks b JOIN note_pages p ON p.id = b.page_id
 WHERE b.plain_text LIKE '%' || ?1 || '%' AND b.deleted_at IS NULL AND p.deleted_at IS NULL
) ORDER BY rank ASC LIMIT 40)sql";

NoteSearchHit read_hit(const sql::Row& r) {
  return NoteSearchHit{
      .page_uuid = r.get<std::string>(0),
      .page_title = r.get<std::string>(1),
      .block_uuid = r.get<std::optional<std::string>>(2),
      .snippet = r.get<std::string>(3),
      .rank = r.get<double>(4),
  };
}

}  // namespace

CoreResult<std::vector<NoteSearchHit>> search(const sql::Connection& conn, std::string_view query) {
  const auto match = fts_query(query);
  if (!match) return std::vector<NoteSearchHit>{};
  if (auto probe = conn.prepare(kFts); probe) {
    return conn.query_map(kFts, {*match}, read_hit);
  }
  return conn.query_map(kLike, {trim_ws(query)}, read_hit);
}

}  // namespace calyra_core::models::note_search
