// The base of a model test: a fully migrated database of its own, and the
// facts every such database shares.
//
//   class ProjectTest : public calyra_core::testing::DbTest {};
//   TEST_F(ProjectTest, Adds) { auto id = must(project::add_project(conn(), "Plan")); ... }
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "support/temp_db.h"

namespace calyra_core::testing {

class DbTest : public ::testing::Test {
 protected:
  // The inbox list the migrations seed.
  static constexpr std::int64_t kInbox = 1;
  // A time older than any the models write: stamped on a row, it makes the
  // next change visibly newer.
  static constexpr const char* kLongAgo = "2000-01-01 00:00:00";

  sql::Connection& conn() { return db_.conn(); }

 private:
  TempDb db_;
};

}  // namespace calyra_core::testing
