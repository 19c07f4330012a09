// Removing the plaintext copies of vault members from this device: hard
// deletes of rows in the fourteen tables a vault member can live in, visited
// in this order, each container's members before the container:
//   tasks, sections, lists, saved_pages, reading_lists, events, calendars,
//   project_links, project_items, projects, note_page_tags,
//   note_attachments, note_blocks, note_pages.
// They record no operation and no history and leave the blobs untouched;
// the search indexes lose the rows through their delete triggers.
//
// Only members are deleted, with the deleted rows under them (a task or
// block deleted before its container was secured is no member, yet refers
// to it; so do a deleted note database's tables, fields, rows and views,
// whose four tables are visited first), and never through a cascade: a row
// goes only once no other row refers to it, so the visits repeat until a
// round deletes nothing (children first, then their parents). Rows whose
// parent links form a loop each refer to the next; once the rounds stall,
// the parent links of the set's rows that no row outside it hangs from are
// cut, and the rounds go on. A member
// that a row outside the purged set still refers to (a live task of another
// vault or none in one of its sections, a child list that is no member, a
// note database on a page) is kept, with everything above it, so that no
// row that is not being purged is ever lost; foreign keys stay checked
// throughout.
//
// No transaction is taken; each runs in the caller's when there is one.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"
#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine::vault {

// The one row with `uuid`, in whichever of the tables holds it.
EngineResult<void> purge_entity_uuid(SqlConn& conn, std::string_view uuid);

// The rows of several uuids at once (members that refer to each other are
// purged whatever their order).
EngineResult<void> purge_entity_uuids(SqlConn& conn, std::span<const std::string> uuids);

// The rows whose uuid is that of a blob (live or tombstoned) of the vault
// with `vault_uuid`, or of any vault when none is given.
EngineResult<void> purge_vault_member_rows(SqlConn& conn, std::optional<std::string_view> vault_uuid);

// The same over the data core's connection, errors as CoreError
// (CoreError::from_engine_error).
calyra_core::CoreResult<void> purge_entity_uuid(const calyra_core::sql::Connection& conn, std::string_view uuid);
calyra_core::CoreResult<void> purge_entity_uuids(const calyra_core::sql::Connection& conn,
                                                 std::span<const std::string> uuids);
calyra_core::CoreResult<void> purge_vault_member_rows(const calyra_core::sql::Connection& conn,
                                                      std::optional<std::string_view> vault_uuid);

// The uuids a purge of `uuids` takes: those, with the deleted rows under
// them that are no vault's members.
calyra_core::CoreResult<std::vector<std::string>> purged_uuids(const calyra_core::sql::Connection& conn,
                                                               std::span<const std::string> uuids);

// The uuids of tombstoned blobs that still name a row in a table the purge
// visits, live or deleted. A purge finds nothing to do with the others.
calyra_core::CoreResult<std::vector<std::string>> tombstones_with_rows(const calyra_core::sql::Connection& conn);

}  // namespace calyra_sync_engine::vault
