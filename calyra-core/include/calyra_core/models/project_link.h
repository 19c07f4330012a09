// Project links: finish-to-start dependencies between two items of one
// project, shifted by a lag in days (any integer, negative included).
//
// The table holds no uniqueness on the item pair (replicas may each create
// one); locally add_link refuses a second live link for the same ordered pair.
//
// Every change takes `ts`, the timestamp of the operation the caller records
// for it (sync::next_op_timestamp): the rows it writes take it as their
// update time, and those it deletes as their delete time; a row a cascade
// reaches keeps a later update time it already holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::project_link {

// One row of `project_links`.
struct ProjectLink {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t pred_id = 0;
  std::int64_t succ_id = 0;
  std::int64_t lag_days = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;
};

// Links `pred_id` before `succ_id` and returns the new id. Refused, in this
// order and before anything is written: a self link ("an item cannot depend
// on itself"), a missing item ("Query returned no rows"), items of two
// projects ("links must connect items of the same project") and a second
// live link of the same ordered pair ("link already exists"). The items may
// be deleted; the reverse pair is no duplicate.
CoreResult<std::int64_t> add_link(const sql::Connection& conn, std::int64_t pred_id, std::int64_t succ_id,
                                  std::int64_t lag_days);

// The link with `id` / `uuid`, live or deleted; "Query returned no rows" when none.
CoreResult<ProjectLink> get_link(const sql::Connection& conn, std::int64_t id);
CoreResult<ProjectLink> get_link_by_uuid(const sql::Connection& conn, std::string_view uuid);

// The live links whose predecessor belongs to the project, by uuid.
CoreResult<std::vector<ProjectLink>> list_links(const sql::Connection& conn, std::int64_t project_id);

// Stores the lag unchanged on the row with `id` (whatever its state).
CoreResult<void> set_lag_days(const sql::Connection& conn, std::int64_t id, std::int64_t lag_days, std::string_view ts);

// Soft-deletes the link if it is live; a missing or deleted link succeeds.
CoreResult<void> delete_link(const sql::Connection& conn, std::int64_t id, std::string_view ts);

}  // namespace calyra_core::models::project_link
