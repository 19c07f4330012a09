#include "calyra_core/models/note_search.h"

#include "calyra_core/models/global_search.h"
#include "calyra_core/text.h"
#include "models/ranked_search.h"

namespace calyra_core::models::note_search {
namespace {

// The best 40 live matches of both arms: kind, id and bm25 rank only;
// deleted pages, deleted blocks and blocks of deleted pages are left out
// before the ranking. Rows of equal rank keep the order the arms produce.
constexpr std::string_view kRanking = R"sql(SELECT kind, id, rank FROM (
SELECT 'note_page' AS kind, p.id AS id, bm25(note_page_fts) AS rank
  FROM note_page_fts JOIN note_pages p ON p.id = note_page_fts.rowid
 WHERE note_page_fts MATCH ?1 AND p.deleted_at IS NULL
UNION ALL
SELECT 'note_block', b.id, bm25(note_block_fts)
  FROM note_block_fts JOIN note_blocks b ON b.id = note_block_fts.rowid
  JOIN note_pages p ON p.id = b.page_id
 WHERE note_block_fts MATCH ?1 AND b.deleted_at IS NULL AND p.deleted_at IS NULL
) ORDER BY rank ASC LIMIT 40)sql";

// What the kept hits of a kind show (parameters in ranked_search.h): id,
// page_uuid, page_title, block_uuid, snippet.
constexpr ranked_search::Kind kKinds[] = {
    {"note_page", R"sql(SELECT note_page_fts.rowid, p.uuid, p.title, NULL, snippet(note_page_fts, 0, '', '', '…', 12)
  FROM note_page_fts CROSS JOIN note_pages p ON p.id = note_page_fts.rowid
 WHERE note_page_fts MATCH ?1 AND note_page_fts.rowid BETWEEN ?2 AND ?3
   AND +note_page_fts.rowid IN (SELECT value FROM json_each(?4)))sql"},
    {"note_block", R"sql(SELECT note_block_fts.rowid, p.uuid, p.title, b.uuid, snippet(note_block_fts, 0, '', '', '…', 12)
  FROM note_block_fts CROSS JOIN note_blocks b ON b.id = note_block_fts.rowid
  CROSS JOIN note_pages p ON p.id = b.page_id
 WHERE note_block_fts MATCH ?1 AND note_block_fts.rowid BETWEEN ?2 AND ?3
   AND +note_block_fts.rowid IN (SELECT value FROM json_each(?4)))sql"},
};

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

// A row of the LIKE form.
NoteSearchHit read_hit(const sql::Row& r) {
  return NoteSearchHit{
      .page_uuid = r.get<std::string>(0),
      .page_title = r.get<std::string>(1),
      .block_uuid = r.get<std::optional<std::string>>(2),
      .snippet = r.get<std::string>(3),
      .rank = r.get<double>(4),
  };
}

// A kept row of the full-text form, from its ranking and its display row.
NoteSearchHit read_ranked(const ranked_search::Ranked& ranked, const sql::Row& r) {
  return NoteSearchHit{
      .page_uuid = r.get<std::string>(1),
      .page_title = r.get<std::string>(2),
      .block_uuid = r.get<std::optional<std::string>>(3),
      .snippet = r.get<std::string>(4),
      .rank = ranked.rank,
  };
}

}  // namespace

CoreResult<std::vector<NoteSearchHit>> search(const sql::Connection& conn, std::string_view query) {
  const auto match = fts_query(query);
  if (!match) return std::vector<NoteSearchHit>{};
  // Without usable FTS5 tables the statement fails to prepare, which selects
  // the LIKE form.
  auto ranking = conn.prepare(kRanking);
  if (!ranking) return conn.query_map(kLike, {trim_ws(query)}, read_hit);
  return ranked_search::run(conn, *ranking, *match, kKinds, read_ranked);
}

}  // namespace calyra_core::models::note_search
