/*
 * Project calls: projects are addressed by their local id, items and links by uuid. Reads turn
 * model rows into DTOs in which parents and link ends appear as uuids, using an id-to-uuid map
 * built from the project's own items. Writes enter in_frame, resolve any uuids to ids on that
 * connection and pass them to one mutation, whose value is dropped unless the call returns an id
 * or uuid. on_item and on_link carry the common case of one uuid and one mutation.
 */
#include "calyra_app_shared/local/projects.h"

#include "calyra_app_shared/local/answers.h"
#include "calyra_app_shared/mutations/project.h"
#include "calyra_core/try.h"

namespace calyra_app_shared::local {

namespace {

using calyra_app_shared::mutations::MutationResult;
using calyra_core::sql::Connection;
using detail::as_null;
using detail::as_records;
namespace mutations = calyra_app_shared::mutations;
namespace project = calyra_core::models::project;
namespace project_item = calyra_core::models::project_item;
namespace project_link = calyra_core::models::project_link;

// Gives nullopt both for no id and for an id outside the map. A top-level item and an item whose
// parent is not among the listed ones therefore look the same to the reader of the DTO.
std::optional<std::string> uuid_of(const ItemUuids& items, std::optional<std::int64_t> id) {
  if (!id) return std::nullopt;
  auto found = items.find(*id);
  if (found == items.end()) return std::nullopt;
  return found->second;
}

// Resolves the item, then runs the mutation on its id.
template <class Mutation>
Answer<std::monostate> on_item(const calyra_core::sql::Connection& db, const std::string& uuid, Mutation mutation) {
  // A failed lookup returns before the mutation runs. as_null then discards whatever value the
  // mutation yields, so mutations with different value types fit this one helper.
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    LET(id, project_item_id_by_uuid(conn, uuid));
    return as_null(mutation(conn, id));
  });
}

// Resolves the link, then runs the mutation on its id.
template <class Mutation>
Answer<std::monostate> on_link(const calyra_core::sql::Connection& db, const std::string& uuid, Mutation mutation) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    // The whole link is fetched, but only its id goes on to the mutation.
    LET(link, project_link::get_link_by_uuid(conn, uuid));
    return as_null(mutation(conn, link.id));
  });
}

}  // namespace

ProjectDto ProjectDto::from(const project::Project& row) {
  // Designated initializers must follow the order in which ProjectDto declares its fields; a
  // reordering there has to be repeated here.
  return ProjectDto{.id = row.id,
                    .uuid = row.uuid,
                    .name = row.name,
                    .description = row.description,
                    .status = row.status,
                    .position = row.position};
}

// The map must hold the items of the whole project, not just this row, or a parent that does exist
// would be shown as none.
ProjectItemDto ProjectItemDto::from(const project_item::ProjectItem& row, const ItemUuids& items) {
  return ProjectItemDto{.uuid = row.uuid,
                        .parent_uuid = uuid_of(items, row.parent_id),
                        .name = row.name,
                        .start_date = row.start_date,
                        .end_date = row.end_date,
                        .is_milestone = row.is_milestone,
                        .percent_complete = row.percent_complete,
                        .not_applicable = row.not_applicable,
                        .notes = row.notes,
                        .position = row.position};
}

// Needs both ends in the map. With items 1 (uuid a) and 2 (uuid b), a link from 1 to 2 becomes a
// to b, while a link from 1 to 7 gives nullopt.
std::optional<ProjectLinkDto> ProjectLinkDto::from(const project_link::ProjectLink& row, const ItemUuids& items) {
  auto pred = uuid_of(items, row.pred_id);
  auto succ = uuid_of(items, row.succ_id);
  // This check must come before the dereferences below, since reading an empty optional is
  // undefined.
  if (!pred || !succ) return std::nullopt;
  return ProjectLinkDto{
      .uuid = row.uuid, .pred_uuid = std::move(*pred), .succ_uuid = std::move(*succ), .lag_days = row.lag_days};
}

// Takes an open connection instead of entering in_frame itself, so it can run as one step inside
// another call's frame. Unlike the helpers above it has external linkage.
calyra_core::CoreResult<std::int64_t> project_item_id_by_uuid(const Connection& conn, std::string_view uuid) {
  LET(item, project_item::get_item_by_uuid(conn, uuid));
  return item.id;
}

// --- Projects -------------------------------------------------------------------

Answer<std::int64_t> add_project(const calyra_core::sql::Connection& db, std::string name) {
  // Answers the new local id, which is what the other project calls take as project_id.
  return in_frame(db, [&](const Connection& conn) { return mutations::add_project(conn, name); });
}

Answer<std::vector<ProjectDto>> list_projects(const calyra_core::sql::Connection& db) {
  return in_frame(db, [](const Connection& conn) { return as_records<ProjectDto>(project::list_projects(conn)); });
}

Answer<ProjectDetailDto> project_detail(const calyra_core::sql::Connection& db, std::int64_t project_id) {
  return in_frame(db, [&](const Connection& conn) -> calyra_core::CoreResult<ProjectDetailDto> {
    // Items are read before links because the map made from them decides which links can be shown.
    LET(items, project_item::list_items(conn, project_id));
    ItemUuids uuids;
    // Filled completely before any DTO is made, so an item may come before its parent in the list
    // and still find the parent's uuid. The uuids are copied, as the items are read again further
    // down.
    for (const auto& item : items) uuids.emplace(item.id, item.uuid);
    LET(links, project_link::list_links(conn, project_id));
    ProjectDetailDto detail;
    // A link whose end is deleted or lies in another project has no place
    // in this outline; its row stays as it is.
    for (const auto& link : links) {
      // from() gives nullopt when an end is not in the map, and such a link is skipped without
      // failing the call.
      if (auto dto = ProjectLinkDto::from(link, uuids)) detail.links.push_back(std::move(*dto));
    }
    // The size is exact here, one DTO for each item in the order of the list. The links get no
    // such reserve, since some of them may be skipped.
    detail.items.reserve(items.size());
    for (const auto& item : items) detail.items.push_back(ProjectItemDto::from(item, uuids));
    return detail;
  });
}

Answer<std::monostate> set_project_name(const calyra_core::sql::Connection& db, std::int64_t project_id,
                                        std::string name) {
  return in_frame(db,
                  [&](const Connection& conn) { return as_null(mutations::set_project_name(conn, project_id, name)); });
}

Answer<std::monostate> set_project_status(const calyra_core::sql::Connection& db, std::int64_t project_id,
                                          std::string status) {
  // An unknown word is taken as active rather than refused, so an interface
  // that offers a status this build does not know still leaves a valid row.
  return in_frame(db, [&](const Connection& conn) {
    // The text becomes a status value before the mutation sees it, so an unknown word can't come
    // back to the caller as an error.
    return as_null(mutations::set_project_status(conn, project_id, project::status_from_text(status)));
  });
}

Answer<std::monostate> delete_project(const calyra_core::sql::Connection& db, std::int64_t project_id) {
  return in_frame(db, [&](const Connection& conn) { return as_null(mutations::delete_project(conn, project_id)); });
}

// --- Items ------------------------------------------------------------------------

Answer<std::monostate> add_project_item(const calyra_core::sql::Connection& db, std::optional<std::string> uuid,
                                        std::int64_t project_id, std::optional<std::string> parent_uuid,
                                        std::string name, std::optional<std::string> start_date,
                                        std::optional<std::string> end_date, bool is_milestone,
                                        std::int64_t percent_complete, std::optional<std::int64_t> position) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    std::optional<std::int64_t> parent_id;
    // With no parent_uuid the item is added without a parent. A given uuid that doesn't resolve
    // ends the call before the mutation, so a wrong parent never turns into a top-level item.
    if (parent_uuid) {
      LET(id, project_item_id_by_uuid(conn, *parent_uuid));
      parent_id = id;
    }
    // uuid may be absent. The call answers nothing, so a caller that wants to address the item
    // right away should pass its own uuid; otherwise it can be read through project_detail.
    return as_null(mutations::add_project_item(conn, project_id, parent_id, name, uuid, start_date, end_date,
                                               is_milestone, percent_complete, position));
  });
}

Answer<std::monostate> move_project_item(const calyra_core::sql::Connection& db, std::string uuid,
                                         std::optional<std::string> parent_uuid, std::int64_t position) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    // The moved item is resolved before the parent, so when both uuids are unknown the error is
    // the one for the item.
    LET(id, project_item_id_by_uuid(conn, uuid));
    // Empty means no parent: leaving out parent_uuid does not keep the current one, it asks for a
    // place at the top level.
    std::optional<std::int64_t> parent_id;
    if (parent_uuid) {
      LET(parent, project_item_id_by_uuid(conn, *parent_uuid));
      parent_id = parent;
    }
    // Parent and position go into a single mutation call, unlike set_project_item_position, which
    // passes a position alone.
    return as_null(mutations::move_project_item(conn, id, parent_id, position));
  });
}

Answer<std::monostate> delete_project_item(const calyra_core::sql::Connection& db, std::string uuid) {
  // The lambda captures nothing, as the connection and the resolved id are all the mutation needs.
  return on_item(db, uuid,
                 [](const Connection& conn, std::int64_t id) { return mutations::delete_project_item(conn, id); });
}

Answer<std::monostate> set_project_item_name(const calyra_core::sql::Connection& db, std::string uuid,
                                             std::string name) {
  return on_item(db, uuid, [&](const Connection& conn, std::int64_t id) {
    return mutations::set_project_item_name(conn, id, name);
  });
}

Answer<std::monostate> set_project_item_dates(const calyra_core::sql::Connection& db, std::string uuid,
                                              std::optional<std::string> start_date,
                                              std::optional<std::string> end_date, bool is_milestone) {
  return on_item(db, uuid, [&](const Connection& conn, std::int64_t id) {
    // Both dates and the milestone flag travel together, so a caller changing one of them has to
    // supply the others too. An absent date is passed on as an empty optional.
    return mutations::set_project_item_dates(conn, id, start_date, end_date, is_milestone);
  });
}

Answer<std::monostate> set_project_item_notes(const calyra_core::sql::Connection& db, std::string uuid,
                                              std::string notes) {
  return on_item(db, uuid, [&](const Connection& conn, std::int64_t id) {
    return mutations::set_project_item_notes(conn, id, notes);
  });
}

Answer<std::monostate> set_project_item_percent(const calyra_core::sql::Connection& db, std::string uuid,
                                                std::int64_t percent) {
  return on_item(db, uuid, [&](const Connection& conn, std::int64_t id) {
    // The number is passed on as given; no range is applied at this level.
    return mutations::set_project_item_percent(conn, id, percent);
  });
}

Answer<std::monostate> set_project_item_na(const calyra_core::sql::Connection& db, std::string uuid,
                                           bool not_applicable, std::optional<std::int64_t> percent) {
  return on_item(db, uuid, [&](const Connection& conn, std::int64_t id) {
    // The percentage is optional beside the flag, so the caller can set the flag without naming a
    // percentage. Both go in one mutation.
    return mutations::set_project_item_na(conn, id, not_applicable, percent);
  });
}

Answer<std::monostate> set_project_item_position(const calyra_core::sql::Connection& db, std::string uuid,
                                                 std::int64_t position) {
  return on_item(db, uuid, [&](const Connection& conn, std::int64_t id) {
    // The parent is not part of this call; changing it takes move_project_item.
    return mutations::set_project_item_position(conn, id, position);
  });
}

// --- Links ------------------------------------------------------------------------

Answer<std::string> add_project_link(const calyra_core::sql::Connection& db, std::string pred_uuid,
                                     std::string succ_uuid, std::int64_t lag_days) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::string> {
    // Direction matters: the first uuid is the predecessor and the second the successor. Both ids
    // are plain integers, so swapping them further down would still compile and reverse the link.
    LET(pred_id, project_item_id_by_uuid(conn, pred_uuid));
    LET(succ_id, project_item_id_by_uuid(conn, succ_uuid));
    LET(link_id, mutations::add_project_link(conn, pred_id, succ_id, lag_days));
    // The mutation answers a local id, but links are addressed by uuid outside, so the row is read
    // back for the uuid that set_project_link_lag and delete_project_link expect.
    LET(link, project_link::get_link(conn, link_id));
    return std::move(link.uuid);
  });
}

Answer<std::monostate> set_project_link_lag(const calyra_core::sql::Connection& db, std::string uuid,
                                            std::int64_t lag_days) {
  // Only the link's own uuid is needed; its two ends are neither resolved nor passed on. The lag
  // is signed, so a negative number can be handed over as well.
  return on_link(db, uuid, [&](const Connection& conn, std::int64_t id) {
    return mutations::set_project_link_lag(conn, id, lag_days);
  });
}

Answer<std::monostate> delete_project_link(const calyra_core::sql::Connection& db, std::string uuid) {
  // The uuid belongs to the link, not to an item at either end; on_link would not find an item's
  // uuid among the links.
  return on_link(db, uuid,
                 [](const Connection& conn, std::int64_t id) { return mutations::delete_project_link(conn, id); });
}

}  // namespace calyra_app_shared::local
