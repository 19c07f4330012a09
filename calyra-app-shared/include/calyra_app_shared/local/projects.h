// The local commands of projects: their bodies on the open database and their
// interface records, shared by the desktop command layer and the browser engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <variant>
#include <vector>

#include "calyra_app_shared/local/frame.h"
#include "calyra_app_shared/local/record_json.h"
#include "calyra_core/models/project.h"
#include "calyra_core/models/project_item.h"
#include "calyra_core/models/project_link.h"
#include "calyra_core/sqlite.h"

namespace calyra_app_shared::local {

// A project; its times are not sent.
struct ProjectDto {
  std::int64_t id = 0;
  std::string uuid;
  std::string name;
  std::string description;
  std::string status;  // "active", "on_hold", "done" or "cancelled", as stored
  std::int64_t position = 0;

  static ProjectDto from(const calyra_core::models::project::Project& row);
  bool operator==(const ProjectDto&) const = default;

  static constexpr auto kJsonFields =
      std::tuple{json_field("id", &ProjectDto::id),         json_field("uuid", &ProjectDto::uuid),
                 json_field("name", &ProjectDto::name),     json_field("description", &ProjectDto::description),
                 json_field("status", &ProjectDto::status), json_field("position", &ProjectDto::position)};
};

// The live items of one project, local id to uuid: how a reply names an
// item's parent and a link's ends.
using ItemUuids = std::unordered_map<std::int64_t, std::string>;

// A work-breakdown item, named by uuid only.
struct ProjectItemDto {
  std::string uuid;
  // Null at the top level and when the parent is no live item of the project.
  std::optional<std::string> parent_uuid;
  std::string name;
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  bool is_milestone = false;
  std::int64_t percent_complete = 0;
  bool not_applicable = false;
  std::string notes;
  std::int64_t position = 0;

  static ProjectItemDto from(const calyra_core::models::project_item::ProjectItem& row, const ItemUuids& items);
  bool operator==(const ProjectItemDto&) const = default;

  static constexpr auto kJsonFields = std::tuple{json_field("uuid", &ProjectItemDto::uuid),
                                                 json_field("parentUuid", &ProjectItemDto::parent_uuid),
                                                 json_field("name", &ProjectItemDto::name),
                                                 json_field("startDate", &ProjectItemDto::start_date),
                                                 json_field("endDate", &ProjectItemDto::end_date),
                                                 json_field("isMilestone", &ProjectItemDto::is_milestone),
                                                 json_field("percentComplete", &ProjectItemDto::percent_complete),
                                                 json_field("notApplicable", &ProjectItemDto::not_applicable),
                                                 json_field("notes", &ProjectItemDto::notes),
                                                 json_field("position", &ProjectItemDto::position)};
};

// A finish-to-start link between two items, with its lag in days.
struct ProjectLinkDto {
  std::string uuid;
  std::string pred_uuid;
  std::string succ_uuid;
  std::int64_t lag_days = 0;

  // Nothing when either end is no live item of the project.
  static std::optional<ProjectLinkDto> from(const calyra_core::models::project_link::ProjectLink& row,
                                            const ItemUuids& items);
  bool operator==(const ProjectLinkDto&) const = default;

  static constexpr auto kJsonFields =
      std::tuple{json_field("uuid", &ProjectLinkDto::uuid), json_field("predUuid", &ProjectLinkDto::pred_uuid),
                 json_field("succUuid", &ProjectLinkDto::succ_uuid), json_field("lagDays", &ProjectLinkDto::lag_days)};
};

// One project's outline: its live items by position, then uuid, and the
// live links between them by uuid.
struct ProjectDetailDto {
  std::vector<ProjectItemDto> items;
  std::vector<ProjectLinkDto> links;

  bool operator==(const ProjectDetailDto&) const = default;

  static constexpr auto kJsonFields =
      std::tuple{json_field("items", &ProjectDetailDto::items), json_field("links", &ProjectDetailDto::links)};
};

// A new last project; answers its id.
// The local id of the item with that uuid, deleted or not; "sqlite: Query
// returned no rows" when there is none.
calyra_core::CoreResult<std::int64_t> project_item_id_by_uuid(const calyra_core::sql::Connection& conn,
                                                              std::string_view uuid);

Answer<std::int64_t> add_project(const calyra_core::sql::Connection& db, std::string name);
// The live projects by position, then id.
Answer<std::vector<ProjectDto>> list_projects(const calyra_core::sql::Connection& db);
// Empty arrays for a project without live items, or of no row.
Answer<ProjectDetailDto> project_detail(const calyra_core::sql::Connection& db, std::int64_t project_id);
Answer<std::monostate> set_project_name(const calyra_core::sql::Connection& db, std::int64_t project_id,
                                        std::string name);
// "done", "cancelled" and "on_hold", byte for byte, set that status; every
// other text sets "active". No text is refused.
Answer<std::monostate> set_project_status(const calyra_core::sql::Connection& db, std::int64_t project_id,
                                          std::string status);
Answer<std::monostate> delete_project(const calyra_core::sql::Connection& db, std::int64_t project_id);
// A new item under the parent (the top level without one), with the given
// uuid and position when sent.
Answer<std::monostate> add_project_item(const calyra_core::sql::Connection& db, std::optional<std::string> uuid,
                                        std::int64_t project_id, std::optional<std::string> parent_uuid,
                                        std::string name, std::optional<std::string> start_date,
                                        std::optional<std::string> end_date, bool is_milestone,
                                        std::int64_t percent_complete, std::optional<std::int64_t> position);
// Under the parent, or to the top level of its project without one.
Answer<std::monostate> move_project_item(const calyra_core::sql::Connection& db, std::string uuid,
                                         std::optional<std::string> parent_uuid, std::int64_t position);
Answer<std::monostate> delete_project_item(const calyra_core::sql::Connection& db, std::string uuid);
Answer<std::monostate> set_project_item_name(const calyra_core::sql::Connection& db, std::string uuid,
                                             std::string name);
// Both dates at once (absent clears one) and the milestone flag.
Answer<std::monostate> set_project_item_dates(const calyra_core::sql::Connection& db, std::string uuid,
                                              std::optional<std::string> start_date,
                                              std::optional<std::string> end_date, bool is_milestone);
Answer<std::monostate> set_project_item_notes(const calyra_core::sql::Connection& db, std::string uuid,
                                              std::string notes);
Answer<std::monostate> set_project_item_percent(const calyra_core::sql::Connection& db, std::string uuid,
                                                std::int64_t percent);
// The flag, and the percentage when one is sent.
Answer<std::monostate> set_project_item_na(const calyra_core::sql::Connection& db, std::string uuid,
                                           bool not_applicable, std::optional<std::int64_t> percent);
Answer<std::monostate> set_project_item_position(const calyra_core::sql::Connection& db, std::string uuid,
                                                 std::int64_t position);
// Answers the new link's uuid, read back by its id (a failed read-back
// answers its error although the link was made).
Answer<std::string> add_project_link(const calyra_core::sql::Connection& db, std::string pred_uuid,
                                     std::string succ_uuid, std::int64_t lag_days);
Answer<std::monostate> set_project_link_lag(const calyra_core::sql::Connection& db, std::string uuid,
                                            std::int64_t lag_days);
Answer<std::monostate> delete_project_link(const calyra_core::sql::Connection& db, std::string uuid);

}  // namespace calyra_app_shared::local
