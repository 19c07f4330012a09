// The headless driver of the command surface: an AppTest (temporary data
// directory, runtime, state, recording handle) that makes calls through
// invoke_handler and gives back their one answer. Asynchronous answers are
// awaited up to a deadline; a call answered twice or never fails the test.
#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_lib/surface/call.h"
#include "support/app_fixture.h"

namespace app_lib::surface::testing {

// What the page received.
struct Answer {
  bool handled = false;  // false: the shell answered "Command ... not found"
  bool ok = false;       // resolved (true) or rejected (false)
  nlohmann::json value;  // the resolved value, or the rejection's JSON string
  // The rejection's text ("" when resolved).
  std::string error() const { return !ok && value.is_string() ? value.get<std::string>() : std::string(); }
};
void PrintTo(const Answer& answer, std::ostream* out);

class SurfaceTest : public commands::testing::AppTest {
 protected:
  using AppTest::AppTest;

  // Opens users/<user>.db in the state's slot.
  void open_user_database(const std::string& user = "user-1");

  Answer call(std::string_view name, const nlohmann::json& payload = nlohmann::json::object());
  Answer call_text(std::string_view name, std::string text);
  Answer call_raw(std::string_view name, std::vector<std::uint8_t> bytes,
                  std::vector<std::pair<std::string, std::string>> headers = {});
  // A call whose shell manages no state.
  Answer call_unmanaged(std::string_view name, const nlohmann::json& payload = nlohmann::json::object());

  // The answer's value when it resolved; fails the test otherwise.
  nlohmann::json ok(std::string_view name, const nlohmann::json& payload = nlohmann::json::object());

  std::chrono::milliseconds deadline{5000};

 private:
  Answer send(std::string_view name, Payload payload, bool managed);
};

}  // namespace app_lib::surface::testing
