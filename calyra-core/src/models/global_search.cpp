/*
 * Turns the text a user has typed into an FTS5 prefix query and finds the best matches among nine
 * kinds of content, from note pages to email messages. A search has two stages: one ranking
 * statement picks at most 60 rows by kind, id and rank, then a statement per kind fetches what
 * those rows show. When the ranking statement cannot be prepared, a single LIKE statement does
 * both jobs instead. Both routes end in the same SearchHit shape. The three SQL tables name the
 * same kinds, so a new kind needs an entry in all of them.
 */
#include "calyra_core/models/global_search.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "calyra_core/text.h"
#include "models/ranked_search.h"

namespace calyra_core::models {
namespace {

// The term as an FTS5 string: inner double quotes doubled, then quoted.
void append_quoted(std::string& out, std::string_view term) {
  // Between double quotes FTS5 reads operators and punctuation such as AND, * or : as plain text,
  // so typed input cannot change the query's structure or cause a syntax error.
  out.push_back('"');
  for (char c : term) {
    // The quote is the one character that could end the string early. The term a"b goes out as
    // "a""b", which FTS5 reads back as a"b.
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace

// Builds quoted strings separated by spaces, which FTS5 joins with an implicit AND, so a row must
// match all of them. Typing foo bar foo ba gives "foo" "bar" "ba"*: the second foo is dropped and
// the last word matches as a prefix. Text without terms gives nullopt, because an empty string is
// not a valid MATCH expression.
std::optional<std::string> fts_query(std::string_view text) {
  std::string spaced(text);
  // FTS5 reads its expression as text that ends at the first NUL, so a NUL inside a term would cut
  // the query off after an opening quote and make it a syntax error. As a space it merely
  // separates two terms.
  std::replace(spaced.begin(), spaced.end(), '\0', ' ');
  std::vector<std::string> terms = split_ws(spaced);
  if (terms.empty()) return std::nullopt;
  // The emptiness test above has to come first, since back() on an empty vector is undefined. The
  // moved-from element is popped at once so that the loop below does not see it as a term.
  const std::string last = std::move(terms.back());
  terms.pop_back();
  // The set holds views into the strings of `terms`, so the vector must not be changed while the
  // set is in use. The pop above is its last change.
  std::unordered_set<std::string_view> seen;
  std::string out;
  for (const std::string& term : terms) {
    // One place stays reserved for the last term, so the query never holds more than
    // kMaxQueryTerms terms. Longer input loses the terms between this limit and the last one,
    // which makes the match wider rather than an error.
    if (seen.size() == kMaxQueryTerms - 1) break;
    // Repeats are found by exact bytes, so Foo and foo both stay. That costs a place in the limit
    // but does not change which rows match.
    if (!seen.insert(term).second) continue;
    append_quoted(out, term);
    out.push_back(' ');
  }
  // The last term is still being typed. Kept even when it also came earlier:
  // as a prefix it is a different term.
  append_quoted(out, last);
  // The star must follow the closing quote. There it makes the term a prefix, so "ba"* finds bar
  // and bath; inside the quotes it would be ordinary text.
  out.push_back('*');
  return out;
}

}  // namespace calyra_core::models

namespace calyra_core::models::global_search {
namespace {

// The best 60 live matches across all arms: kind, id and bm25 rank only.
// Soft-deleted rows stay in the external-content indexes, so each arm
// filters them (and their deleted containers) out before the ranking. Rows
// of equal rank keep the order the arms produce them in.
constexpr std::string_view kRanking = R"sql(SELECT kind, id, rank FROM (
SELECT 'note_page' AS kind, p.id AS id, bm25(note_page_fts) AS rank
  FROM note_page_fts JOIN note_pages p ON p.id = note_page_fts.rowid
 WHERE note_page_fts MATCH ?1 AND p.deleted_at IS NULL
UNION ALL
SELECT 'note_block', b.id, bm25(note_block_fts)
  FROM note_block_fts JOIN note_blocks b ON b.id = note_block_fts.rowid
  JOIN note_pages p ON p.id = b.page_id
 WHERE note_block_fts MATCH ?1 AND b.deleted_at IS NULL AND p.deleted_at IS NULL
UNION ALL
SELECT 'task', t.id, bm25(task_fts)
  FROM task_fts JOIN tasks t ON t.id = task_fts.rowid
  JOIN lists l ON l.id = t.list_id
 WHERE task_fts MATCH ?1 AND t.deleted_at IS NULL AND t.archived_at IS NULL AND l.deleted_at IS NULL
UNION ALL
SELECT 'task_list', l.id, bm25(list_fts)
  FROM list_fts JOIN lists l ON l.id = list_fts.rowid
 WHERE list_fts MATCH ?1 AND l.deleted_at IS NULL AND l.kind = 'list'
UNION ALL
SELECT 'event', e.id, bm25(event_fts)
  FROM event_fts JOIN events e ON e.id = event_fts.rowid
  JOIN calendars c ON c.id = e.calendar_id
 WHERE event_fts MATCH ?1 AND e.deleted_at IS NULL AND c.deleted_at IS NULL
UNION ALL
SELECT 'saved_page', sp.id, bm25(saved_page_fts)
  FROM saved_page_fts JOIN saved_pages sp ON sp.id = saved_page_fts.rowid
  JOIN reading_lists rl ON rl.id = sp.reading_list_id
 WHERE saved_page_fts MATCH ?1 AND sp.deleted_at IS NULL AND sp.archived_at IS NULL AND rl.deleted_at IS NULL
UNION ALL
SELECT 'project', pr.id, bm25(project_fts)
  FROM project_fts JOIN projects pr ON pr.id = project_fts.rowid
 WHERE project_fts MATCH ?1 AND pr.deleted_at IS NULL
UNION ALL
SELECT 'project_item', it.id, bm25(project_item_fts)
  FROM project_item_fts JOIN project_items it ON it.id = project_item_fts.rowid
  JOIN projects pr ON pr.id = it.project_id
 WHERE project_item_fts MATCH ?1 AND it.deleted_at IS NULL AND pr.deleted_at IS NULL
UNION ALL
SELECT 'email_message', m.id, bm25(email_message_fts)
  FROM email_message_fts JOIN email_messages m ON m.id = email_message_fts.rowid
  JOIN email_folders f ON f.id = m.folder_id
  JOIN email_accounts a ON a.id = m.account_id
 WHERE email_message_fts MATCH ?1 AND m.deleted_at IS NULL AND f.deleted_at IS NULL AND a.deleted_at IS NULL
) ORDER BY rank ASC LIMIT 60)sql";

// What the kept hits of a kind show (parameters in ranked_search.h): id,
// uuid, title, snippet, context, parent_id, parent_uuid, extra.
constexpr ranked_search::Kind kKinds[] = {
    {"note_page", R"sql(SELECT note_page_fts.rowid, p.uuid, p.title, snippet(note_page_fts, -1, '', '', '…', 12), '', 0, '', ''
  FROM note_page_fts CROSS JOIN note_pages p ON p.id = note_page_fts.rowid
 WHERE note_page_fts MATCH ?1 AND note_page_fts.rowid BETWEEN ?2 AND ?3
   AND +note_page_fts.rowid IN (SELECT value FROM json_each(?4)))sql"},
    {"note_block", R"sql(SELECT note_block_fts.rowid, b.uuid, p.title, snippet(note_block_fts, -1, '', '', '…', 12), '', p.id, p.uuid, ''
  FROM note_block_fts CROSS JOIN note_blocks b ON b.id = note_block_fts.rowid
  CROSS JOIN note_pages p ON p.id = b.page_id
 WHERE note_block_fts MATCH ?1 AND note_block_fts.rowid BETWEEN ?2 AND ?3
   AND +note_block_fts.rowid IN (SELECT value FROM json_each(?4)))sql"},
    {"task", R"sql(SELECT task_fts.rowid, COALESCE(t.uuid, ''), t.title, snippet(task_fts, -1, '', '', '…', 12),
       l.name, l.id, COALESCE(l.uuid, ''), ''
  FROM task_fts CROSS JOIN tasks t ON t.id = task_fts.rowid
  CROSS JOIN lists l ON l.id = t.list_id
 WHERE task_fts MATCH ?1 AND task_fts.rowid BETWEEN ?2 AND ?3
   AND +task_fts.rowid IN (SELECT value FROM json_each(?4)))sql"},
    {"task_list", R"sql(SELECT list_fts.rowid, COALESCE(l.uuid, ''), l.name, snippet(list_fts, -1, '', '', '…', 12), '', 0, '', ''
  FROM list_fts CROSS JOIN lists l ON l.id = list_fts.rowid
 WHERE list_fts MATCH ?1 AND list_fts.rowid BETWEEN ?2 AND ?3
   AND +list_fts.rowid IN (SELECT value FROM json_each(?4)))sql"},
    {"event", R"sql(SELECT event_fts.rowid, e.uuid, e.title, snippet(event_fts, -1, '', '', '…', 12), c.name, c.id, c.uuid, e.start_at
  FROM event_fts CROSS JOIN events e ON e.id = event_fts.rowid
  CROSS JOIN calendars c ON c.id = e.calendar_id
 WHERE event_fts MATCH ?1 AND event_fts.rowid BETWEEN ?2 AND ?3
   AND +event_fts.rowid IN (SELECT value FROM json_each(?4)))sql"},
    {"saved_page", R"sql(SELECT saved_page_fts.rowid, sp.uuid, sp.title, snippet(saved_page_fts, -1, '', '', '…', 12),
       rl.name, rl.id, rl.uuid, sp.url
  FROM saved_page_fts CROSS JOIN saved_pages sp ON sp.id = saved_page_fts.rowid
  CROSS JOIN reading_lists rl ON rl.id = sp.reading_list_id
 WHERE saved_page_fts MATCH ?1 AND saved_page_fts.rowid BETWEEN ?2 AND ?3
   AND +saved_page_fts.rowid IN (SELECT value FROM json_each(?4)))sql"},
    {"project", R"sql(SELECT project_fts.rowid, pr.uuid, pr.name, snippet(project_fts, -1, '', '', '…', 12), '', 0, '', ''
  FROM project_fts CROSS JOIN projects pr ON pr.id = project_fts.rowid
 WHERE project_fts MATCH ?1 AND project_fts.rowid BETWEEN ?2 AND ?3
   AND +project_fts.rowid IN (SELECT value FROM json_each(?4)))sql"},
    {"project_item", R"sql(SELECT project_item_fts.rowid, it.uuid, it.name, snippet(project_item_fts, -1, '', '', '…', 12),
       pr.name, pr.id, pr.uuid, ''
  FROM project_item_fts CROSS JOIN project_items it ON it.id = project_item_fts.rowid
  CROSS JOIN projects pr ON pr.id = it.project_id
 WHERE project_item_fts MATCH ?1 AND project_item_fts.rowid BETWEEN ?2 AND ?3
   AND +project_item_fts.rowid IN (SELECT value FROM json_each(?4)))sql"},
    {"email_message", R"sql(SELECT email_message_fts.rowid, m.uuid, m.subject, snippet(email_message_fts, -1, '', '', '…', 12),
       f.name, f.id, f.uuid, m.sent_at
  FROM email_message_fts CROSS JOIN email_messages m ON m.id = email_message_fts.rowid
  CROSS JOIN email_folders f ON f.id = m.folder_id
 WHERE email_message_fts MATCH ?1 AND email_message_fts.rowid BETWEEN ?2 AND ?3
   AND +email_message_fts.rowid IN (SELECT value FROM json_each(?4)))sql"},
};

// The same arms over the content tables with containment tests. "%" and "_"
// in the query act as wildcards; title and name hits rank before blocks.
constexpr std::string_view kLike = R"sql(SELECT kind, id, uuid, title, snippet, rank, context, parent_id, parent_uuid, extra FROM (
SELECT 'note_page' AS kind, p.id AS id, p.uuid AS uuid, p.title AS title,
       substr(p.title, 1, 80) AS snippet, 0.0 AS rank,
       '' AS context, 0 AS parent_id, '' AS parent_uuid, '' AS extra
  FROM note_pages p
 WHERE p.title LIKE '%' || ?1 || '%' AND p.deleted_at IS NULL
UNION ALL
SELECT 'note_block', b.id, b.uuid, p.title, substr(b.plain_text, 1, 80), 1.0, '', p.id, p.uuid, ''
  FROM note_blocks b JOIN note_pages p ON p.id = b.page_id
 WHERE b.plain_text LIKE '%' || ?1 || '%' AND b.deleted_at IS NULL AND p.deleted_at IS NULL
UNION ALL
SELECT 'task', t.id, COALESCE(t.uuid, ''), t.title, substr(t.title, 1, 80), 0.0,
       l.name, l.id, COALESCE(l.uuid, ''), ''
  FROM tasks t JOIN lists l ON l.id = t.list_id
 WHERE (t.title LIKE '%' || ?1 || '%' OR t.notes LIKE '%' || ?1 || '%')
   AND t.deleted_at IS NULL AND t.archived_at IS NULL AND l.deleted_at IS NULL
UNION ALL
SELECT 'task_list', l.id, COALESCE(l.uuid, ''), l.name, substr(l.name, 1, 80), 0.0, '', 0, '', ''
  FROM lists l
 WHERE l.name LIKE '%' || ?1 || '%' AND l.deleted_at IS NULL AND l.kind = 'list'
UNION ALL
SELECT 'event', e.id, e.uuid, e.title, substr(e.title, 1, 80), 0.0, c.name, c.id, c.uuid, e.start_at
  FROM events e JOIN calendars c ON c.id = e.calendar_id
 WHERE (e.title LIKE '%' || ?1 || '%' OR e.notes LIKE '%' || ?1 || '%')
   AND e.deleted_at IS NULL AND c.deleted_at IS NULL
UNION ALL
SELECT 'saved_page', sp.id, sp.uuid, sp.title, substr(sp.title, 1, 80), 0.0, rl.name, rl.id, rl.uuid, sp.url
  FROM saved_pages sp JOIN reading_lists rl ON rl.id = sp.reading_list_id
 WHERE (sp.title LIKE '%' || ?1 || '%' OR sp.url LIKE '%' || ?1 || '%' OR sp.excerpt LIKE '%' || ?1 || '%')
   AND sp.deleted_at IS NULL AND sp.archived_at IS NULL AND rl.deleted_at IS NULL
UNION ALL
SELECT 'project', pr.id, pr.uuid, pr.name, substr(pr.name, 1, 80), 0.0, '', 0, '', ''
  FROM projects pr
 WHERE (pr.name LIKE '%' || ?1 || '%' OR pr.description LIKE '%' || ?1 || '%') AND pr.deleted_at IS NULL
UNION ALL
SELECT 'project_item', it.id, it.uuid, it.name, substr(it.name, 1, 80), 0.0, pr.name, pr.id, pr.uuid, ''
  FROM project_items it JOIN projects pr ON pr.id = it.project_id
 WHERE it.name LIKE '%' || ?1 || '%' AND it.deleted_at IS NULL AND pr.deleted_at IS NULL
UNION ALL
SELECT 'email_message', m.id, m.uuid, m.subject, substr(m.snippet, 1, 80), 0.0, f.name, f.id, f.uuid, m.sent_at
  FROM email_messages m JOIN email_folders f ON f.id = m.folder_id
  JOIN email_accounts a ON a.id = m.account_id
 WHERE (m.subject LIKE '%' || ?1 || '%' OR m.from_addr LIKE '%' || ?1 || '%' OR m.snippet LIKE '%' || ?1 || '%')
   AND m.deleted_at IS NULL AND f.deleted_at IS NULL AND a.deleted_at IS NULL
) ORDER BY rank ASC LIMIT 60)sql";

// A row of the LIKE form.
SearchHit read_hit(const sql::Row& r) {
  // Columns are read by position in the order of the outer SELECT of kLike, so a change there must
  // be made here too. The rank is a fixed 0.0, or 1.0 for note blocks, and is not comparable with
  // a bm25 rank. A kind without a parent has parent_id 0 and an empty parent_uuid.
  return SearchHit{
      .kind = r.get<std::string>(0),
      .id = r.get<std::int64_t>(1),
      .uuid = r.get<std::string>(2),
      .title = r.get<std::string>(3),
      .snippet = r.get<std::string>(4),
      .rank = r.get<double>(5),
      .context = r.get<std::string>(6),
      .parent_id = r.get<std::int64_t>(7),
      .parent_uuid = r.get<std::string>(8),
      .extra = r.get<std::string>(9),
  };
}

// A kept row of the full-text form, from its ranking and its display row.
SearchHit read_ranked(const ranked_search::Ranked& ranked, const sql::Row& r) {
  // Kind, id and rank come from the ranking stage, as the display statements return neither kind
  // nor rank. Column 0 of the display row is the rowid and is not read here, so the text fields
  // start at 1, one place earlier than in read_hit. bm25 gives better matches smaller, usually
  // negative numbers, which is why the ranking sorts in ascending order.
  return SearchHit{
      .kind = ranked.kind,
      .id = ranked.id,
      .uuid = r.get<std::string>(1),
      .title = r.get<std::string>(2),
      .snippet = r.get<std::string>(3),
      .rank = ranked.rank,
      .context = r.get<std::string>(4),
      .parent_id = r.get<std::int64_t>(5),
      .parent_uuid = r.get<std::string>(6),
      .extra = r.get<std::string>(7),
  };
}

}  // namespace

// The view points at a constant with static storage, so it stays valid for the whole run. Its ?1
// takes the output of fts_query.
std::string_view ranking_statement() { return kRanking; }
// Here ?1 takes the trimmed text itself, not the output of fts_query, whose quotes and star would
// be looked for literally.
std::string_view like_statement() { return kLike; }

CoreResult<std::vector<SearchHit>> search(const sql::Connection& conn, std::string_view query) {
  const auto match = fts_query(query);
  // Blank input is an ordinary empty result, not an error. The return also protects the LIKE form,
  // where an empty ?1 would make the pattern %% and match every live row with a title.
  if (!match) return std::vector<SearchHit>{};
  // A database without usable FTS5 tables fails to prepare the statement;
  // that selects the LIKE form rather than failing the search.
  auto ranking = conn.prepare(kRanking);
  // The text is bound as one piece, so foo bar finds just the rows where those words stand next to
  // each other in that order, while the full-text form accepts them apart. The prepare error
  // itself is dropped; an error from the LIKE statement is returned.
  if (!ranking) return conn.query_map(kLike, {trim_ws(query)}, read_hit);
  // From here on an error is returned and does not lead to the LIKE form. The statements in kKinds
  // leave out the deleted and archived tests because the ranking has already applied them to the
  // ids it kept. Their CROSS JOINs make SQLite read the full-text table first, and the unary plus
  // before rowid keeps the IN list from being used as an index lookup, leaving the MATCH and the
  // rowid range to drive the scan.
  return ranked_search::run(conn, *ranking, *match, kKinds, read_ranked);
}

}  // namespace calyra_core::models::global_search
