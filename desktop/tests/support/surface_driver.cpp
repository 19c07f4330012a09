/*
 * Builds a Call around an inbox made for it, passes it to invoke_handler, waits until the reply
 * lands there and turns it into an Answer. The call variants differ in the form of the payload and
 * in whether the call carries the state; they all go through send(). The reply may come on another
 * thread, so the inbox is guarded by its own mutex.
 */
#include "support/surface_driver.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>

#include "app_lib/commands/session.h"
#include "app_lib/surface/invoke_handler.h"

namespace app_lib::surface::testing {

void PrintTo(const Answer& answer, std::ostream* out) {
  if (!answer.handled) {
    *out << "not handled";
    return;
  }
  *out << (answer.ok ? "resolved " : "rejected ") << answer.value.dump();
}

namespace {

// Where the reply lands; counts the answers so a second one shows.
struct Inbox {
  std::mutex mutex;
  std::condition_variable arrived;
  int answers = 0;
  bool ok = false;
  std::string json;
};

}  // namespace

void SurfaceTest::open_user_database(const std::string& user) {
  auto opened = commands::open_database(state(), user);
  ASSERT_TRUE(opened) << opened.error();
}

Answer SurfaceTest::send(std::string_view name, Payload payload, bool managed) {
  // Shared with the reply, so an answer that comes after the deadline still finds a live inbox
  // once this function has returned.
  auto inbox = std::make_shared<Inbox>();
  Call call{std::string(name), std::move(payload), Reply([inbox](bool ok, std::string json) {
              std::lock_guard lock(inbox->mutex);
              ++inbox->answers;
              inbox->ok = ok;
              inbox->json = std::move(json);
              inbox->arrived.notify_all();
            }),
            shared_app(), managed ? &state() : nullptr};
  Answer answer;
  // The mutex is not yet held here: a reply made inside invoke_handler locks it on this same
  // thread.
  answer.handled = invoke_handler(std::move(call));
  std::unique_lock lock(inbox->mutex);
  if (!answer.handled) {
    EXPECT_EQ(inbox->answers, 0) << name << ": an unknown command was answered";
    answer.value = command_not_found(name);
    return answer;
  }
  // The predicate is tested before sleeping, so an answer already in the inbox returns at once. On
  // timeout the Answer is handled but not ok, with a null value.
  if (!inbox->arrived.wait_for(lock, deadline, [&] { return inbox->answers > 0; })) {
    ADD_FAILURE() << name << ": no answer within the deadline";
    return answer;
  }
  EXPECT_EQ(inbox->answers, 1) << name;
  answer.ok = inbox->ok;
  answer.value = nlohmann::json::parse(inbox->json);
  return answer;
}

Answer SurfaceTest::call(std::string_view name, const nlohmann::json& payload) { return send(name, payload, true); }

Answer SurfaceTest::call_text(std::string_view name, std::string text) {
  return send(name, JsonText{std::move(text)}, true);
}

Answer SurfaceTest::call_raw(std::string_view name, std::vector<std::uint8_t> bytes,
                             std::vector<std::pair<std::string, std::string>> headers) {
  return send(name, RawBody{std::move(bytes), std::move(headers)}, true);
}

Answer SurfaceTest::call_unmanaged(std::string_view name, const nlohmann::json& payload) {
  return send(name, payload, false);
}

nlohmann::json SurfaceTest::ok(std::string_view name, const nlohmann::json& payload) {
  const auto answer = call(name, payload);
  // A failure here does not stop the test: the caller still gets the value, which is the
  // rejection's text if the command was rejected.
  EXPECT_TRUE(answer.handled && answer.ok) << name << ": " << ::testing::PrintToString(answer);
  return answer.value;
}

}  // namespace app_lib::surface::testing
