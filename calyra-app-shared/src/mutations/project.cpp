/*
 * Changes projects, their items and the links between items, and records the matching op for each
 * change. Creates and moves run inside in_transaction: the model writes, the row is read back by
 * its id, and the op is built from stored values plus the uuids of the rows it refers to.
 * Single-field changes hand a write and a value callback to record_field_update, which supplies
 * the timestamp. LET and TRY pass a failure straight up, so a step that fails keeps the later ones
 * from running. Callers deal in row ids, while ops name rows by uuid.
 */
#include "calyra_app_shared/mutations/project.h"

#include "calyra_core/models/project_item.h"
#include "calyra_core/models/project_link.h"
#include "calyra_core/try.h"
#include "mutations/link_key.h"

namespace calyra_app_shared::mutations {
namespace {

namespace project = calyra_core::models::project;
namespace item = calyra_core::models::project_item;
namespace link = calyra_core::models::project_link;
using calyra_core::sql::Connection;
using nlohmann::json;

constexpr EntityType kProject = EntityType::Project;
constexpr EntityType kItem = EntityType::ProjectItem;
constexpr EntityType kLink = EntityType::ProjectLink;
// Adding and deleting a link both pass this to settle_link_key, so the two settle within the same
// key family.
constexpr auto kLinkKey = calyra_sync_engine::link_key::Family::ProjectLink;

// `write` receives the op's timestamp and passes it to the model, and `value_of` turns the row
// read back into the op's value. The callers' lambdas capture their parameters by reference, so
// they have to run before this call returns and must not be kept.
template <class Write, class ValueOf>
MutationResult<void> update_project(const Connection& conn, std::int64_t id, std::string_view field,
                                    const ResealHook& hook, Write write, ValueOf value_of) {
  return record_field_update(
      conn, kProject, field, hook, write, [&] { return project::get_project(conn, id); }, value_of);
}

// Does for items what update_project does for projects. `field` names the change and need not be a
// single column: "dates" and "progress" carry objects built from several members of the row.
template <class Write, class ValueOf>
MutationResult<void> update_item(const Connection& conn, std::int64_t id, std::string_view field,
                                 const ResealHook& hook, Write write, ValueOf value_of) {
  return record_field_update(
      conn, kItem, field, hook, write, [&] { return item::get_item(conn, id); }, value_of);
}

// The parent item's uuid, null at the top level.
calyra_core::CoreResult<json> parent_uuid_of(const Connection& conn, const item::ProjectItem& row) {
  // Null is a normal value here, meaning top level. A parent id that is set but whose row can't be
  // read is an error instead, which LET returns to the caller.
  if (!row.parent_id) return json(nullptr);
  LET(parent, item::get_item(conn, *row.parent_id));
  return json(std::move(parent.uuid));
}

}  // namespace

// --- Projects -------------------------------------------------------------------

MutationResult<std::int64_t> add_project(const Connection& conn, std::string_view name, const ResealHook& hook) {
  // The insert, the read-back and the op share one transaction, so that a project and its create
  // op belong together.
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    LET(id, project::add_project(conn, name));
    // The arguments hold only the name. The uuid, description, position and status in the op exist
    // nowhere but in the stored row, so it has to be read before the op can be built.
    LET(row, project::get_project(conn, id));
    TRY(record_create_op(conn, kProject, row.uuid,
                         {{"description", row.description},
                          {"name", row.name},
                          {"position", row.position},
                          {"status", row.status}},
                         hook));
    return id;
  });
}

// The op takes the name from the stored row and not from the argument, so it matches the database
// even if the model stores the text in another form.
MutationResult<void> set_project_name(const Connection& conn, std::int64_t id, std::string_view name,
                                      const ResealHook& hook) {
  return update_project(
      conn, id, "name", hook, [&](std::string_view ts) { return project::rename_project(conn, id, name, ts); },
      [](const project::Project& p) { return json(p.name); });
}

MutationResult<void> set_project_status(const Connection& conn, std::int64_t id, ProjectStatus status,
                                        const ResealHook& hook) {
  return update_project(
      conn, id, "status", hook, [&](std::string_view ts) { return project::set_project_status(conn, id, status, ts); },
      [](const project::Project& p) { return json(p.status); });
}

// Hands over one callback that reads the project and one that deletes it at a given time. Deleting
// a link can't take this short form, since it has a key to settle as well.
MutationResult<void> delete_project(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  return record_row_delete(
      conn, kProject, hook, [&] { return project::get_project(conn, id); },
      [&](std::string_view ts) { return project::delete_project(conn, id, ts); });
}

// --- Items ----------------------------------------------------------------------

MutationResult<std::int64_t> add_project_item(const Connection& conn, std::int64_t project_id,
                                              std::optional<std::int64_t> parent_id, std::string_view name,
                                              const std::optional<std::string>& uuid,
                                              const std::optional<std::string>& start_date,
                                              const std::optional<std::string>& end_date, bool is_milestone,
                                              std::int64_t percent_complete, std::optional<std::int64_t> position,
                                              const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    // The caller may supply the uuid or leave it out. The op below uses row.uuid in both cases, so
    // it names the item by what was stored.
    LET(id, item::add_item(conn, uuid, project_id, parent_id, name, start_date, end_date, is_milestone,
                           percent_complete, position));
    LET(row, item::get_item(conn, id));
    // The op needs the project's uuid, which the item row isn't asked for here. This read and the
    // parent lookup come before the op, so if either fails no create is recorded.
    LET(owner, project::get_project(conn, project_id));
    LET(parent_uuid, parent_uuid_of(conn, row));
    // No notes and no not_applicable: a new item has the columns' defaults.
    TRY(record_create_op(conn, kItem, row.uuid,
                         {{"end_date", nullable(row.end_date)},
                          {"is_milestone", row.is_milestone},
                          {"name", row.name},
                          {"parent_uuid", parent_uuid},
                          {"percent_complete", row.percent_complete},
                          {"position", row.position},
                          {"project_uuid", owner.uuid},
                          {"start_date", nullable(row.start_date)}},
                         hook));
    return id;
  });
}

MutationResult<void> set_project_item_name(const Connection& conn, std::int64_t id, std::string_view name,
                                           const ResealHook& hook) {
  return update_item(
      conn, id, "name", hook, [&](std::string_view ts) { return item::rename_item(conn, id, name, ts); },
      [](const item::ProjectItem& i) { return json(i.name); });
}

MutationResult<void> set_project_item_notes(const Connection& conn, std::int64_t id, std::string_view notes,
                                            const ResealHook& hook) {
  return update_item(
      conn, id, "notes", hook, [&](std::string_view ts) { return item::set_item_notes(conn, id, notes, ts); },
      [](const item::ProjectItem& i) { return json(i.notes); });
}

// Both dates and the milestone flag are written by one model call and travel as one "dates" value.
// A caller that changes only the end date still has to pass the start date and the flag it wants
// kept.
MutationResult<void> set_project_item_dates(const Connection& conn, std::int64_t id,
                                            const std::optional<std::string>& start_date,
                                            const std::optional<std::string>& end_date, bool is_milestone,
                                            const ResealHook& hook) {
  return update_item(
      conn, id, "dates", hook,
      [&](std::string_view ts) { return item::set_item_dates(conn, id, start_date, end_date, is_milestone, ts); },
      [](const item::ProjectItem& i) {
        // All three members come from the same read of the row, so the op can't mix a new end date
        // with an old start date.
        return json{{"end_date", nullable(i.end_date)},
                    {"is_milestone", i.is_milestone},
                    {"start_date", nullable(i.start_date)}};
      });
}

// Sends the bare stored number under "percent_complete". The same column can also travel inside
// the "progress" object of set_project_item_na, so a change to how percentages are sent touches
// both.
MutationResult<void> set_project_item_percent(const Connection& conn, std::int64_t id, std::int64_t percent_complete,
                                              const ResealHook& hook) {
  return update_item(
      conn, id, "percent_complete", hook,
      [&](std::string_view ts) { return item::set_percent_complete(conn, id, percent_complete, ts); },
      [](const item::ProjectItem& i) { return json(i.percent_complete); });
}

MutationResult<void> set_project_item_na(const Connection& conn, std::int64_t id, bool not_applicable,
                                         std::optional<std::int64_t> percent_complete, const ResealHook& hook) {
  return update_item(
      conn, id, "progress", hook,
      [&](std::string_view ts) { return item::set_not_applicable(conn, id, not_applicable, percent_complete, ts); },
      [&](const item::ProjectItem& i) {
        // If the row now stores true and the request gave no percentage, the op is
        // {"not_applicable": true}. If the request gave 40, "percent_complete" is added too, with
        // the number the row holds after the write. The request decides whether the member is
        // there, the row decides its value.
        json progress{{"not_applicable", i.not_applicable}};
        // Only a percentage the request gave: other devices keep theirs.
        if (percent_complete) progress["percent_complete"] = i.percent_complete;
        return progress;
      });
}

// Changes the position under the present parent. A change of parent goes through
// move_project_item, which sends parent and position together.
MutationResult<void> set_project_item_position(const Connection& conn, std::int64_t id, std::int64_t position,
                                               const ResealHook& hook) {
  return update_item(
      conn, id, "position", hook, [&](std::string_view ts) { return item::set_item_position(conn, id, position, ts); },
      [](const item::ProjectItem& i) { return json(i.position); });
}

// The steps are written out because the op's value needs the parent's uuid, a further query that
// can fail. The value callbacks used with update_item return plain JSON and have no way to report
// such a failure.
MutationResult<void> move_project_item(const Connection& conn, std::int64_t id, std::optional<std::int64_t> parent_id,
                                       std::int64_t position, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    // Taken once, before the write, so that the moved row and its op carry the same time.
    LET(ts, op_time(conn));
    TRY(item::move_item(conn, id, parent_id, position, ts));
    // Must follow the move: read earlier, the row would still give the old parent and position.
    LET(row, item::get_item(conn, id));
    LET(parent_uuid, parent_uuid_of(conn, row));
    // Parent and position go out as one "move" op, so the new position is never sent apart from
    // the parent it counts under.
    return record_update_op(conn, kItem, row.uuid, "move", {{"parent_uuid", parent_uuid}, {"position", row.position}},
                            hook, ts);
  });
}

MutationResult<void> delete_project_item(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  return record_row_delete(
      conn, kItem, hook, [&] { return item::get_item(conn, id); },
      [&](std::string_view ts) { return item::delete_item(conn, id, ts); });
}

// --- Links ----------------------------------------------------------------------

MutationResult<std::int64_t> add_project_link(const Connection& conn, std::int64_t pred_id, std::int64_t succ_id,
                                              std::int64_t lag_days, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    LET(id, link::add_link(conn, pred_id, succ_id, lag_days));
    LET(row, link::get_link(conn, id));
    // The op names both ends by uuid, looked up through the ids in the stored link. If either item
    // can't be read, the link gets no op and the call fails.
    LET(pred, item::get_item(conn, row.pred_id));
    LET(succ, item::get_item(conn, row.succ_id));
    TRY(record_create_op(conn, kLink, row.uuid,
                         {{"lag_days", row.lag_days}, {"pred_uuid", pred.uuid}, {"succ_uuid", succ.uuid}}, hook));
    // Runs once the link's own create op is recorded. delete_project_link keeps the same order,
    // with the row change first, then its op, then the key.
    TRY(settle_link_key(conn, kLinkKey, row.uuid));
    return id;
  });
}

MutationResult<void> set_project_link_lag(const Connection& conn, std::int64_t id, std::int64_t lag_days,
                                          const ResealHook& hook) {
  return record_field_update(
      conn, kLink, "lag_days", hook, [&](std::string_view ts) { return link::set_lag_days(conn, id, lag_days, ts); },
      [&] { return link::get_link(conn, id); }, [](const link::ProjectLink& l) { return json(l.lag_days); });
}

MutationResult<void> delete_project_link(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    // Read before the delete, because the uuid is needed twice afterwards: for the delete op and
    // for settling the key.
    LET(row, link::get_link(conn, id));
    LET(ts, op_time(conn));
    TRY(link::delete_link(conn, id, ts));
    TRY(record_delete_op(conn, kLink, row.uuid, hook, ts));
    // This result becomes the result of the whole mutation, so a failure to settle the key is
    // reported even though the delete and its op went through.
    return settle_link_key(conn, kLinkKey, row.uuid);
  });
}

}  // namespace calyra_app_shared::mutations
