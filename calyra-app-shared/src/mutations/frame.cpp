/*
 * Turns a change to one entity into a log entry. The create, update and delete recorders fix the
 * operation kind, render a JSON value as compact text where they take one, and meet in record_op,
 * which offers the operation to the reseal hook and writes the log entry only if the hook did not
 * handle it. None of them touches the entity's own row, so callers write that too, within one
 * transaction if both are to stand or fall together.
 */
#include "calyra_app_shared/mutations/frame.h"

#include <vector>

#include "calyra_core/json/writer.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_core/try.h"

namespace calyra_app_shared::mutations {
namespace {

using calyra_sync::OpKind;

// How the log entry is written: in a savepoint of its own
// (record_local_op), or as one of a batch's, whose transaction takes the
// savepoint's place.
using WriteLog = decltype(&calyra_core::sync::record_local_op);

// The hook, then the log unless the hook took care of the item.
MutationResult<void> record_op(const calyra_core::sql::Connection& conn, EntityType type, std::string_view uuid,
                               OpKind kind, std::optional<std::string_view> field,
                               std::optional<std::string_view> value, const ResealHook& hook,
                               std::optional<std::string_view> at,
                               WriteLog write_log = calyra_core::sync::record_local_op) {
  const std::string_view type_text = calyra_sync::to_text(type);
  const std::string_view operation = calyra_sync::to_text(kind);
  // The hook runs before the log write, so an error from it leaves no entry behind, and a true
  // result ends the call as a success.
  LET(handled, hook(conn, type_text, uuid, operation, field, value));
  if (handled) return {};
  TRY(write_log(conn, type_text, uuid, operation, field, value, at));
  return {};
}

struct Sibling {
  std::string uuid;
  std::int64_t position;
};

// Every row first: the recording must not interleave with the query.
MutationResult<std::vector<Sibling>> read_siblings(const calyra_core::sql::Connection& conn, std::string_view sql,
                                                   calyra_core::sql::Params params) {
  auto stmt = conn.prepare_cached(sql);
  if (!stmt) return calyra::unexpected(MutationError::database(stmt.error()));
  if (auto bound = (*stmt)->bind(params); !bound) return calyra::unexpected(MutationError::database(bound.error()));
  std::vector<Sibling> siblings;
  for (;;) {
    auto more = (*stmt)->step();
    if (!more) return calyra::unexpected(MutationError::database(more.error()));
    // Running out of rows is the one successful exit: no siblings gives an empty vector, while a
    // failed step drops the rows gathered so far.
    if (!*more) return siblings;
    // Columns are read by index, so the query must select the uuid first and the position second.
    const calyra_core::sql::Row row = (*stmt)->row();
    siblings.push_back(Sibling{row.get<std::string>(0), row.get<std::int64_t>(1)});
  }
}

}  // namespace

const ResealHook& vault_hook() {
  // Built on the first call and shared from then on; the language initialises a local static once
  // even when threads race for it.
  static const ResealHook hook = vaults::vault_reseal_hook;
  return hook;
}

MutationResult<std::string> op_time(const calyra_core::sql::Connection& conn) {
  LET(ts, calyra_core::sync::next_op_timestamp(conn));
  return ts;
}

MutationResult<void> record_update_op(const calyra_core::sql::Connection& conn, EntityType type,
                                      std::string_view uuid, std::string_view field, nlohmann::json value,
                                      const ResealHook& hook, std::optional<std::string_view> at) {
  // Kept in a named local because record_op takes only a view of it, which must last through the
  // hook and the log write.
  const std::string text = calyra_core::json::to_compact(value);
  return record_op(conn, type, uuid, OpKind::Update, field, text, hook, at);
}

MutationResult<void> record_create_op(const calyra_core::sql::Connection& conn, EntityType type,
                                      std::string_view uuid, nlohmann::json value, const ResealHook& hook,
                                      std::optional<std::string_view> at) {
  const std::string text = calyra_core::json::to_compact(value);
  return record_op(conn, type, uuid, OpKind::Create, std::nullopt, text, hook, at);
}

MutationResult<void> record_batch_create_op(const calyra_core::sql::Connection& conn, EntityType type,
                                            std::string_view uuid, std::string_view value, const ResealHook& hook) {
  // The value is JSON text already and passes through unparsed. The chosen writer opens no
  // savepoint of its own, so the caller must hold a transaction.
  return record_op(conn, type, uuid, OpKind::Create, std::nullopt, value, hook, std::nullopt,
                   calyra_core::sync::record_local_op_in_transaction);
}

MutationResult<void> record_delete_op(const calyra_core::sql::Connection& conn, EntityType type,
                                      std::string_view uuid, const ResealHook& hook,
                                      std::optional<std::string_view> at) {
  return record_op(conn, type, uuid, OpKind::Delete, std::nullopt, std::nullopt, hook, at);
}

MutationResult<void> record_sibling_positions(const calyra_core::sql::Connection& conn, EntityType type,
                                              std::string_view siblings_sql, calyra_core::sql::Params params,
                                              const ResealHook& hook) {
  LET(siblings, read_siblings(conn, siblings_sql, params));
  // Siblings are recorded whether or not they moved: positions 0, 1 and 2 give three updates. An
  // error stops the loop, and only the caller's transaction can undo the entries before it.
  for (const Sibling& s : siblings) TRY(record_update_op(conn, type, s.uuid, "position", s.position, hook));
  return {};
}

nlohmann::json nullable(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace calyra_app_shared::mutations
