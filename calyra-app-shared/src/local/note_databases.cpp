/*
 * Manages the tables, fields, rows and views of note databases, which the interface names by uuid
 * and the database by local id. Three templates hold the shared flow: list_objects resolves an
 * owner and converts what it holds, add_object resolves an owner, adds to it and answers the new
 * uuid, and change_object resolves the object itself and mutates it. Tables and views belong to a
 * page, fields and rows to a table. The public functions supply the lookups, mutations and
 * conversions that differ.
 */
#include "calyra_app_shared/local/note_databases.h"

#include "calyra_app_shared/local/answers.h"
#include "calyra_app_shared/mutations/note_db.h"
#include "calyra_core/models/note_db.h"
#include "calyra_core/models/note_page.h"
#include "calyra_core/try.h"

namespace calyra_app_shared::local {

namespace mutations = calyra_app_shared::mutations;
namespace note_db = calyra_core::models::note_db;
namespace note_page = calyra_core::models::note_page;
using calyra_core::CoreResult;
using calyra_core::sql::Connection;
using detail::view_of;
using mutations::MutationResult;

namespace {

// The local id behind a uuid, through the by-uuid read of the object's table.
template <class Read>
CoreResult<std::int64_t> id_of(const Connection& conn, const std::string& uuid, Read read) {
  // Read is a template parameter because each kind of object has its own row type; a by-uuid read
  // fits as long as its row has an id.
  LET(row, read(conn, uuid));
  return row.id;
}

// Resolves the owner for tables and views.
CoreResult<std::int64_t> page_id(const Connection& conn, const std::string& uuid) {
  return id_of(conn, uuid, note_page::get_by_uuid);
}
// Resolves the owner for fields and rows. Changes to a table itself don't use it: they give
// get_table_by_uuid to change_object, which gets the id through id_of.
CoreResult<std::int64_t> table_id(const Connection& conn, const std::string& uuid) {
  return id_of(conn, uuid, note_db::get_table_by_uuid);
}

// Resolves the owner, adds through `add`, reads the new object back by id
// through `get` and answers its uuid.
template <class Resolve, class Add, class Get>
Answer<std::string> add_object(const calyra_core::sql::Connection& db, const std::string& owner_uuid, Resolve resolve,
                               Add add, Get get) {
  // resolve and get are plain core reads, but add is a mutation, so the lambda returns the
  // mutation result type, and LET passes errors of both kinds out through it.
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::string> {
    // The owner comes first: if it can't be resolved, add isn't called and nothing is created.
    LET(owner, resolve(conn, owner_uuid));
    LET(id, add(conn, owner));
    // add gives only a local id, which means nothing to the interface, so the new row is fetched
    // for its uuid. If this read fails, the caller gets an error even though add succeeded.
    LET(row, get(conn, id));
    return std::move(row.uuid);
  });
}

// Resolves the object through `read`, then runs one mutation on its id.
template <class Read, class Change>
Answer<std::monostate> change_object(const calyra_core::sql::Connection& db, const std::string& uuid, Read read,
                                     Change change) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    // The lookup uses the reader for the object's own kind, so a uuid sent to a field request is
    // searched for among fields and not among tables or rows.
    LET(id, id_of(conn, uuid, read));
    // TRY passes a failure on and discards the value of a success, which leaves the monostate as
    // the answer.
    TRY(change(conn, id));
    return std::monostate{};
  });
}

// Resolves the owner and lists its live objects, each made a record by
// `record` with the owner's uuid as sent.
template <class Dto, class Resolve, class List, class Record>
Answer<std::vector<Dto>> list_objects(const calyra_core::sql::Connection& db, const std::string& owner_uuid,
                                      Resolve resolve, List list, Record record) {
  // Nothing is changed here, so the core result type is enough, unlike in the two templates above.
  return in_frame(db, [&](const Connection& conn) -> CoreResult<std::vector<Dto>> {
    LET(owner, resolve(conn, owner_uuid));
    LET(rows, list(conn, owner));
    std::vector<Dto> out;
    out.reserve(rows.size());
    // Each row is moved into record, which takes it by value and can move its texts on into the
    // DTO. The rows left behind must not be read again, and the order given by list is kept.
    for (auto& row : rows) out.push_back(record(std::move(row)));
    return out;
  });
}

}  // namespace

// Tables.

Answer<std::vector<NoteDbTableDto>> list_note_db_tables(const calyra_core::sql::Connection& db, std::string page_uuid) {
  // The row has no page uuid that this code uses, so the one from the request is put into each
  // record. It is copied, not moved, because the lambda runs once per table and a move would leave
  // later records with an emptied string.
  return list_objects<NoteDbTableDto>(db, page_uuid, page_id, note_db::list_tables, [&](note_db::NoteDbTable row) {
    return NoteDbTableDto{std::move(row.uuid), page_uuid,    std::move(row.name),
                          row.visible,         row.position, std::move(row.updated_at)};
  });
}

Answer<std::string> add_note_db_table(const calyra_core::sql::Connection& db, std::string page_uuid, std::string name) {
  // The lambda fits the two-argument form that add_object calls: the resolved page id comes in as
  // page, and name is captured from the request.
  return add_object(
      db, page_uuid, page_id,
      [&](const Connection& conn, std::int64_t page) { return mutations::add_note_db_table(conn, page, name); },
      note_db::get_table);
}

Answer<std::monostate> update_note_db_table(const calyra_core::sql::Connection& db, std::string uuid,
                                            std::optional<std::string> name, std::optional<bool> visible,
                                            std::optional<std::int64_t> position) {
  return change_object(db, uuid, note_db::get_table_by_uuid, [&](const Connection& conn, std::int64_t id) {
    // An absent value is passed on as absent, which the mutation can tell apart from an empty
    // name. The views point into this function's parameters, which live until the call returns.
    return mutations::update_note_db_table(conn, id, {view_of(name), visible, position});
  });
}

Answer<std::monostate> delete_note_db_table(const calyra_core::sql::Connection& db, std::string uuid) {
  // A table is the object here and not the owner, so its uuid is resolved by the table reader
  // directly.
  return change_object(db, uuid, note_db::get_table_by_uuid, [](const Connection& conn, std::int64_t id) {
    return mutations::delete_note_db_table(conn, id);
  });
}

// Fields.

Answer<std::vector<NoteDbFieldDto>> list_note_db_fields(const calyra_core::sql::Connection& db,
                                                        std::string table_uuid) {
  // table_id resolves the owner, so a table that can't be found gives an error rather than an
  // empty list.
  return list_objects<NoteDbFieldDto>(db, table_uuid, table_id, note_db::list_fields, [&](note_db::NoteDbField row) {
    return NoteDbFieldDto{std::move(row.uuid),   table_uuid,   std::move(row.name),      std::move(row.field_type),
                          std::move(row.config), row.position, std::move(row.updated_at)};
  });
}

Answer<std::string> add_note_db_field(const calyra_core::sql::Connection& db, std::string table_uuid, std::string name,
                                      std::string field_type, std::string config) {
  return add_object(
      db, table_uuid, table_id,
      [&](const Connection& conn, std::int64_t table) {
        // field_type and config are forwarded as the text that was sent; this layer doesn't parse
        // them.
        return mutations::add_note_db_field(conn, table, name, field_type, config);
      },
      note_db::get_field);
}

Answer<std::monostate> update_note_db_field(const calyra_core::sql::Connection& db, std::string uuid,
                                            std::optional<std::string> name, std::optional<std::string> field_type,
                                            std::optional<std::string> config, std::optional<std::int64_t> position) {
  return change_object(db, uuid, note_db::get_field_by_uuid, [&](const Connection& conn, std::int64_t id) {
    // The values are matched by position, and the first three have the same type, so a swap would
    // still compile. A request that only moves a field to position 3 passes three absent values
    // and then 3.
    return mutations::update_note_db_field(conn, id, {view_of(name), view_of(field_type), view_of(config), position});
  });
}

Answer<std::monostate> delete_note_db_field(const calyra_core::sql::Connection& db, std::string uuid) {
  return change_object(db, uuid, note_db::get_field_by_uuid, [](const Connection& conn, std::int64_t id) {
    return mutations::delete_note_db_field(conn, id);
  });
}

// Rows.

Answer<std::vector<NoteDbRowDto>> list_note_db_rows(const calyra_core::sql::Connection& db, std::string table_uuid) {
  return list_objects<NoteDbRowDto>(db, table_uuid, table_id, note_db::list_rows, [&](note_db::NoteDbRow row) {
    // data is handed over as stored text, so reading the cells in it is left to the receiver.
    return NoteDbRowDto{std::move(row.uuid), table_uuid, std::move(row.data), row.position, std::move(row.updated_at)};
  });
}

Answer<std::string> add_note_db_row(const calyra_core::sql::Connection& db, std::string table_uuid, std::string data) {
  // The request carries no position for the new row; a caller that wants a certain place can set
  // it with update_note_db_row.
  return add_object(
      db, table_uuid, table_id,
      [&](const Connection& conn, std::int64_t table) { return mutations::add_note_db_row(conn, table, data); },
      note_db::get_row);
}

Answer<std::monostate> update_note_db_row(const calyra_core::sql::Connection& db, std::string uuid,
                                          std::optional<std::string> data, std::optional<std::int64_t> position) {
  return change_object(db, uuid, note_db::get_row_by_uuid, [&](const Connection& conn, std::int64_t id) {
    // Data and position are independent, so a row can be moved without sending its data again.
    return mutations::update_note_db_row(conn, id, {view_of(data), position});
  });
}

Answer<std::monostate> delete_note_db_row(const calyra_core::sql::Connection& db, std::string uuid) {
  // The id is all this mutation needs, so the lambda captures nothing.
  return change_object(db, uuid, note_db::get_row_by_uuid,
                       [](const Connection& conn, std::int64_t id) { return mutations::delete_note_db_row(conn, id); });
}

// Views.

Answer<std::vector<NoteDbViewDto>> list_note_db_views(const calyra_core::sql::Connection& db, std::string page_uuid) {
  // Views are listed by page and not by table, hence page_id as the resolver and page_uuid in each
  // record.
  return list_objects<NoteDbViewDto>(db, page_uuid, page_id, note_db::list_views, [&](note_db::NoteDbView row) {
    return NoteDbViewDto{std::move(row.uuid),      page_uuid,   std::move(row.name), std::move(row.view_type),
                         std::move(row.config),    row.visible, row.is_default,      row.position,
                         std::move(row.updated_at)};
  });
}

Answer<std::string> add_note_db_view(const calyra_core::sql::Connection& db, std::string page_uuid, std::string name,
                                     std::string view_type, std::string config) {
  return add_object(
      db, page_uuid, page_id,
      [&](const Connection& conn, std::int64_t page) {
        // Visibility, default state and position aren't part of this request; update_note_db_view
        // is where a caller can set them.
        return mutations::add_note_db_view(conn, page, name, view_type, config);
      },
      note_db::get_view);
}

Answer<std::monostate> update_note_db_view(const calyra_core::sql::Connection& db, std::string uuid,
                                           std::optional<std::string> name, std::optional<std::string> view_type,
                                           std::optional<std::string> config, std::optional<bool> visible,
                                           std::optional<bool> is_default, std::optional<std::int64_t> position) {
  return change_object(db, uuid, note_db::get_view_by_uuid, [&](const Connection& conn, std::int64_t id) {
    // The order is name, type, config, visible, default, position. The two flags are both optional
    // booleans, so swapping them would compile and silently change the wrong one. A request that
    // sends only is_default as true passes true in fifth place and absent values elsewhere.
    return mutations::update_note_db_view(
        conn, id, {view_of(name), view_of(view_type), view_of(config), visible, is_default, position});
  });
}

Answer<std::monostate> delete_note_db_view(const calyra_core::sql::Connection& db, std::string uuid) {
  // The view's uuid is resolved and the delete run within the same in_frame call, so a failed
  // lookup leaves the mutation uncalled.
  return change_object(db, uuid, note_db::get_view_by_uuid, [](const Connection& conn, std::int64_t id) {
    return mutations::delete_note_db_view(conn, id);
  });
}

}  // namespace calyra_app_shared::local
