// The one-statement forms of the two full-text searches: every arm computes
// its snippet and bm25 for every match, then the union is sorted and cut.
// The searches now rank first and read only the kept rows for display; they
// must give exactly the rows, order and fields these statements give
// (?1 = the MATCH text from fts_query). The benchmark also times them, to
// show what ranking first gains.
#pragma once

#include <string_view>

namespace calyra_core::testing {

// Rows: kind, id, uuid, title, snippet, rank, context, parent_id,
// parent_uuid, extra; at most 60.
inline constexpr std::string_view kSearchAllReference = R"sql(SELECT kind, id, uuid, title, snippet, rank, context, parent_id, parent_uuid, extra FROM (
SELECT 'note_page' AS kind, p.id AS id, p.uuid AS uuid, p.title AS title,
       snippet(note_page_fts, -1, '', '', '…', 12) AS snippet, bm25(note_page_fts) AS rank,
       '' AS context, 0 AS parent_id, '' AS parent_uuid, '' AS extra
  FROM note_page_fts JOIN note_pages p ON p.id = note_page_fts.rowid
 WHERE note_page_fts MATCH ?1 AND p.deleted_at IS NULL
UNION ALL
SELECT 'note_block', b.id, b.uuid, p.title,
       snippet(note_block_fts, -1, '', '', '…', 12), bm25(note_block_fts),
       '', p.id, p.uuid, ''
  FROM note_block_fts JOIN note_blocks b ON b.id = note_block_fts.rowid
  JOIN note_pages p ON p.id = b.page_id
 WHERE note_block_fts MATCH ?1 AND b.deleted_at IS NULL AND p.deleted_at IS NULL
UNION ALL
SELECT 'task', t.id, COALESCE(t.uuid, ''), t.title,
       snippet(task_fts, -1, '', '', '…', 12), bm25(task_fts),
       l.name, l.id, COALESCE(l.uuid, ''), ''
  FROM task_fts JOIN tasks t ON t.id = task_fts.rowid
  JOIN lists l ON l.id = t.list_id
 WHERE task_fts MATCH ?1 AND t.deleted_at IS NULL AND t.archived_at IS NULL AND l.deleted_at IS NULL
UNION ALL
SELECT 'task_list', l.id, COALESCE(l.uuid, ''), l.name,
       snippet(list_fts, -1, '', '', '…', 12), bm25(list_fts),
       '', 0, '', ''
  FROM list_fts JOIN lists l ON l.id = list_fts.rowid
 WHERE list_fts MATCH ?1 AND l.deleted_at IS NULL AND l.kind = 'list'
UNION ALL
SELECT 'event', e.id, e.uuid, e.title,
       snippet(event_fts, -1, '', '', '…', 12), bm25(event_fts),
       c.name, c.id, c.uuid, e.start_at
  FROM event_fts JOIN events e ON e.id = event_fts.rowid
  JOIN calendars c ON c.id = e.calendar_id
 WHERE event_fts MATCH ?1 AND e.deleted_at IS NULL AND c.deleted_at IS NULL
UNION ALL
SELECT 'saved_page', sp.id, sp.uuid, sp.title,
       snippet(saved_page_fts, -1, '', '', '…', 12), bm25(saved_page_fts),
       rl.name, rl.id, rl.uuid, sp.url
  FROM saved_page_fts JOIN saved_pages sp ON sp.id = saved_page_fts.rowid
  JOIN reading_lists rl ON rl.id = sp.reading_list_id
 WHERE saved_page_fts MATCH ?1 AND sp.deleted_at IS NULL AND sp.archived_at IS NULL AND rl.deleted_at IS NULL
UNION ALL
SELECT 'project', pr.id, pr.uuid, pr.name,
       snippet(project_fts, -1, '', '', '…', 12), bm25(project_fts),
       '', 0, '', ''
  FROM project_fts JOIN projects pr ON pr.id = project_fts.rowid
 WHERE project_fts MATCH ?1 AND pr.deleted_at IS NULL
UNION ALL
SELECT 'project_item', it.id, it.uuid, it.name,
       snippet(project_item_fts, -1, '', '', '…', 12), bm25(project_item_fts),
       pr.name, pr.id, pr.uuid, ''
  FROM project_item_fts JOIN project_items it ON it.id = project_item_fts.rowid
  JOIN projects pr ON pr.id = it.project_id
 WHERE project_item_fts MATCH ?1 AND it.deleted_at IS NULL AND pr.deleted_at IS NULL
UNION ALL
SELECT 'email_message', m.id, m.uuid, m.subject,
       snippet(email_message_fts, -1, '', '', '…', 12), bm25(email_message_fts),
       f.name, f.id, f.uuid, m.sent_at
  FROM email_message_fts JOIN email_messages m ON m.id = email_message_fts.rowid
  JOIN email_folders f ON f.id = m.folder_id
  JOIN email_accounts a ON a.id = m.account_id
 WHERE email_message_fts MATCH ?1 AND m.deleted_at IS NULL AND f.deleted_at IS NULL AND a.deleted_at IS NULL
) ORDER BY rank ASC LIMIT 60)sql";

// Rows: page_uuid, page_title, block_uuid, snippet, rank; at most 40.
inline constexpr std::string_view kNoteSearchReference = R"sql(SELECT page_uuid, page_title, block_uuid, snippet, rank FROM (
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

}  // namespace calyra_core::testing
