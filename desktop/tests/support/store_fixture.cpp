/*
 * Opens one fixed user's database and lets a test sign that user in or out by setting the client's
 * tokens. The same id serves the database, the tokens and the pages path, so all three point at
 * one user.
 */
#include "support/store_fixture.h"

#include <stdexcept>

#include "app_lib/commands/frame.h"
#include "app_lib/commands/session.h"
#include "app_lib/commands/store.h"
#include "calyra_app_shared/api/auth_tokens.h"

namespace app_lib::commands::testing {

void StoreTest::SetUp() { ASSERT_TRUE(open_database(state(), kUser)); }

void StoreTest::sign_in() {
  state().api.set_tokens(calyra_app_shared::api::AuthTokens{kUser, "user@example.com", "access", "refresh"});
}

void StoreTest::sign_out() { state().api.set_tokens(std::nullopt); }

std::filesystem::path StoreTest::data_dir() const { return home().data_dir(std::string(store_name())); }

std::filesystem::path StoreTest::pages_dir() const { return data_dir() / "users" / kUser / "pages"; }

void StoreTest::break_slot() {
  // A body that just throws would deduce void; the declared int gives with_db a result type.
  auto crash = [](const calyra_core::sql::Connection&) -> int { throw std::runtime_error("crash inside a command"); };
  EXPECT_THROW((void)with_db(state(), crash), std::runtime_error);
  ASSERT_TRUE(state().db->is_poisoned());
}

}  // namespace app_lib::commands::testing
