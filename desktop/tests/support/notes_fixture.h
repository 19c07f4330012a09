// The base of the note command tests: an AppTest whose slot holds a freshly
// migrated user database, with one-line reads of it for the checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "app_lib/commands/frame.h"
#include "calyra_core/sqlite.h"
#include "support/app_fixture.h"

namespace app_lib::commands::testing {

class NotesTest : public AppTest {
 protected:
  void SetUp() override;

  // The first column of the first row of `sql`, run on the slot's database.
  std::int64_t count(std::string_view sql, calyra_core::sql::Params params = {});
  std::string text(std::string_view sql, calyra_core::sql::Params params = {});
  void exec(std::string_view sql, calyra_core::sql::Params params = {});
  // Marks a row deleted without touching anything that hangs under it.
  void soft_delete(std::string_view table, std::string_view uuid);
  // Operations recorded so far.
  std::int64_t logged() { return count("SELECT COUNT(*) FROM sync_log"); }
};

inline constexpr std::string_view kNoRows = "sqlite: Query returned no rows";
inline constexpr std::string_view kMissingUuid = "00000000-0000-4000-8000-000000000000";

}  // namespace app_lib::commands::testing
