// The secrets of a call (passwords, recovery codes) are overwritten before
// their memory is freed: in the payload as read, and in the bodies' own
// copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app_lib/commands/frame.h"
#include "surface/command_row.h"
#include "surface/vaults.h"

namespace app_lib::surface::testing {
namespace {

bool all_zero(const std::string& text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c == '\0'; });
}

const CommandRow& row_named(std::string_view name) {
  return *std::ranges::find(kVaultRows, name, &CommandRow::name);
}

TEST(Wipe, APasswordCommandLeavesNoSecretInItsPayload) {
  Call call;
  call.payload = nlohmann::json{{"uuid", "v-1"}, {"password", "hunter2"}, {"nested", {{"a", {"b", "c"}}}}};
  detail::wipe_secret_payload(call, row_named("unlock_vault"));
  const auto& json = std::get<nlohmann::json>(call.payload);
  EXPECT_TRUE(all_zero(json["password"].get<std::string>()));
  EXPECT_TRUE(all_zero(json["uuid"].get<std::string>()));
  EXPECT_TRUE(all_zero(json["nested"]["a"][1].get<std::string>()));
  EXPECT_TRUE(json.contains("password"));  // the keys stay: they are the table's names
}

TEST(Wipe, ACommandWithoutSecretsKeepsItsPayload) {
  Call call;
  call.payload = nlohmann::json{{"uuid", "v-1"}};
  detail::wipe_secret_payload(call, row_named("relock_vault"));
  EXPECT_EQ(std::get<nlohmann::json>(call.payload)["uuid"], "v-1");
}

TEST(Wipe, ABodysCopiesAreWipedWhenItEnds) {
  std::string password = "hunter2", code = "ABCD-EFGH";
  { const commands::WipedOnExit wiped({&password, &code}); }
  EXPECT_TRUE(all_zero(password));
  EXPECT_TRUE(all_zero(code));
}

}  // namespace
}  // namespace app_lib::surface::testing
