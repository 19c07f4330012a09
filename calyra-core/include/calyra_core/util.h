// Lookups, last-writer-wins tests and the operation clock, shared by the
// change applier, the history writer and the operation log. All run over the
// SqlConn interface and pass its database failures on unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calyra_core/engine_error.h"
#include "calyra_core/sql_conn.h"

namespace calyra_core::util {

// Whether the one-parameter query `sql` (?1 = key, as text) yields a row,
// whatever its columns: "SELECT 1 FROM tasks WHERE uuid = ?1".
EngineResult<bool> exists(SqlConn& conn, std::string_view sql, std::string_view key);

// The first column of the first row of `sql` (?1 = key) when it is an
// integer; nothing for no row, no column or any other kind (NULL included).
EngineResult<std::optional<std::int64_t>> query_id(SqlConn& conn, std::string_view sql, std::string_view key);

// Whether `stored` sorts strictly before `op_timestamp`, byte by byte, a
// prefix before the longer text. A stored time in whole seconds is a prefix of
// every millisecond time of that second, so it is older than all of them; an
// equal text is not older, so a replayed operation changes nothing.
bool older_than(std::string_view stored, std::string_view op_timestamp);

// The standard last-writer-wins test. `sql` reads one row's updated_at by
// ?1 = uuid ("SELECT updated_at FROM tasks WHERE uuid = ?1"). Passes only
// when the row exists and its value is text older than `op_timestamp`; a
// missing row or a stored NULL fails.
EngineResult<bool> lww_passes(SqlConn& conn, std::string_view sql, std::string_view uuid,
                              std::string_view op_timestamp);

// The same test for tables whose updated_at may be NULL (lists, calendars):
// a missing row fails, a stored value that is not text (NULL) or a row
// without columns passes, a text passes when older than `op_timestamp`.
EngineResult<bool> lww_passes_nullable(SqlConn& conn, std::string_view sql, std::string_view uuid,
                                       std::string_view op_timestamp);

// The next local operation timestamp, UTC "YYYY-MM-DD HH:MM:SS.SSS": the
// later (as text) of the current time and the last logged operation's
// timestamp plus one millisecond, so local operations are stamped strictly
// increasing even when the wall clock stands still or goes back. An empty
// text when the query yields no text.
EngineResult<std::string> now_ts(SqlConn& conn);

}  // namespace calyra_core::util
