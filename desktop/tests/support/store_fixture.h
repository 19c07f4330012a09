// The base of the local store's command tests: an AppTest with a user's
// migrated database open in the temporary data directory, and the means to
// sign that user in (the client's tokens name the user's folder).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "support/app_fixture.h"

namespace app_lib::commands::testing {

class StoreTest : public AppTest {
 protected:
  static constexpr const char* kUser = "user-1";

  // Opens kUser's database.
  void SetUp() override;

  // The client holds a session of kUser / of nobody.
  void sign_in();
  void sign_out();

  // The data directory of the store name, and kUser's pages folder in it.
  std::filesystem::path data_dir() const;
  std::filesystem::path pages_dir() const;

  // Runs `body` with the slot's connection (fails the test without one).
  void sql(const std::function<void(const calyra_core::sql::Connection&)>& body) { with_conn(body); }
  // Makes the slot broken for good, as a crash inside a command would.
  void break_slot();
};

}  // namespace app_lib::commands::testing
