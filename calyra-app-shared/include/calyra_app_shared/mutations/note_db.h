// The note database mutations: the tables and views of a database page and
// the fields and rows of a table, each serving the command of the same name,
// each in the frame of mutations/frame.h. Values take what the model stored,
// read back after the write; a row's data and a field's or view's
// configuration are JSON texts that are never parsed and travel as JSON
// strings.
//
//   entity type      create value (members in this order)
//   "note_db_table"  {name, page_uuid, position, visible}
//   "note_db_field"  {config, field_type, name, position, table_uuid}
//   "note_db_row"    {data, position, table_uuid}
//   "note_db_view"   {config, is_default, name, page_uuid, position, view_type, visible}
//
//   entity type      update field  value: every member read back, whatever changed
//   "note_db_table"  "settings"    {name, position, visible}
//   "note_db_field"  "settings"    {config, field_type, name, position}
//   "note_db_row"    "data"        {data, position}, also for a position-only change
//   "note_db_view"   "settings"    {config, is_default, name, position, view_type, visible}
//
// Deletes carry neither field nor value. A table delete records one
// operation while the model tombstones its fields and rows (not the page's
// views). No mutation checks whether a row, its page or its table is
// deleted, or whether the page is of kind "database".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "calyra_app_shared/mutations/frame.h"
#include "calyra_core/models/note_db.h"

namespace calyra_app_shared::mutations {

// The creates return the new row's id; a page or table id of no row fails
// with the foreign-key error.
MutationResult<std::int64_t> add_note_db_table(const calyra_core::sql::Connection& conn, std::int64_t page_id,
                                               std::string_view name, const ResealHook& hook = vault_hook());
MutationResult<std::int64_t> add_note_db_field(const calyra_core::sql::Connection& conn, std::int64_t table_id,
                                               std::string_view name, std::string_view field_type,
                                               std::string_view config, const ResealHook& hook = vault_hook());
MutationResult<std::int64_t> add_note_db_row(const calyra_core::sql::Connection& conn, std::int64_t table_id,
                                             std::string_view data, const ResealHook& hook = vault_hook());
MutationResult<std::int64_t> add_note_db_view(const calyra_core::sql::Connection& conn, std::int64_t page_id,
                                              std::string_view name, std::string_view view_type,
                                              std::string_view config, const ResealHook& hook = vault_hook());

// The updates take a patch: a member left out keeps its column.
MutationResult<void> update_note_db_table(const calyra_core::sql::Connection& conn, std::int64_t id,
                                          const calyra_core::models::note_db::TablePatch& patch,
                                          const ResealHook& hook = vault_hook());
MutationResult<void> update_note_db_field(const calyra_core::sql::Connection& conn, std::int64_t id,
                                          const calyra_core::models::note_db::FieldPatch& patch,
                                          const ResealHook& hook = vault_hook());
MutationResult<void> update_note_db_row(const calyra_core::sql::Connection& conn, std::int64_t id,
                                        const calyra_core::models::note_db::RowPatch& patch,
                                        const ResealHook& hook = vault_hook());
MutationResult<void> update_note_db_view(const calyra_core::sql::Connection& conn, std::int64_t id,
                                         const calyra_core::models::note_db::ViewPatch& patch,
                                         const ResealHook& hook = vault_hook());

// A row deleted already changes nothing and is still recorded.
MutationResult<void> delete_note_db_table(const calyra_core::sql::Connection& conn, std::int64_t id,
                                          const ResealHook& hook = vault_hook());
MutationResult<void> delete_note_db_field(const calyra_core::sql::Connection& conn, std::int64_t id,
                                          const ResealHook& hook = vault_hook());
MutationResult<void> delete_note_db_row(const calyra_core::sql::Connection& conn, std::int64_t id,
                                        const ResealHook& hook = vault_hook());
MutationResult<void> delete_note_db_view(const calyra_core::sql::Connection& conn, std::int64_t id,
                                         const ResealHook& hook = vault_hook());

}  // namespace calyra_app_shared::mutations
