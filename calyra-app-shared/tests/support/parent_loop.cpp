/*
 * Makes two rows each other's parent by applying two opposite updates through the sync engine, the
 * second one millisecond later.
 */
#include "support/parent_loop.h"

#include <gtest/gtest.h>

#include <string>

#include "calyra_sync_engine/dispatcher.h"

namespace calyra_app_shared::testing {

namespace {

void move_under(const calyra_core::sql::Connection& conn, const ParentMove& move, std::string_view uuid,
                std::string_view parent, std::string_view ts) {
  std::string value(move.value);
  // The value must contain "%s", or replace throws; only the first one is filled in.
  value.replace(value.find("%s"), 2, parent);
  auto r = calyra_sync_engine::apply_incoming_op(conn, move.type, uuid, "update", move.field, value, ts);
  // Leaves only this helper, so the second move is still tried after a failed first.
  ASSERT_TRUE(r) << r.error().display();
}

}  // namespace

void make_parent_loop(const calyra_core::sql::Connection& conn, const ParentMove& move, std::string_view first,
                      std::string_view second) {
  move_under(conn, move, first, second, "2024-05-01 11:00:00.000");
  move_under(conn, move, second, first, "2024-05-01 11:00:00.001");
}

}  // namespace calyra_app_shared::testing
