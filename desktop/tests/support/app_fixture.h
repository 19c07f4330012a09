// The base of a desktop test: a temporary data directory, a task runtime,
// an AppState whose client points at a closed loopback port (or at a test
// server), and an application handle that records what is emitted.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app_lib/commands/app_handle.h"
#include "app_lib/commands/app_state.h"
#include "support/temp_data_home.h"

namespace app_lib::commands::testing {

struct Emitted {
  std::string event;
  std::string payload;
  bool operator==(const Emitted&) const = default;
};
void PrintTo(const Emitted& emitted, std::ostream* out);

class RecordingApp final : public AppHandle {
 public:
  explicit RecordingApp(AppState& state) : state_(state) {}
  void emit(std::string_view event, std::string_view payload_json) override;
  AppState& state() override { return state_; }
  std::vector<Emitted> events() const;
  void clear();

 private:
  AppState& state_;
  mutable std::mutex mutex_;
  std::vector<Emitted> events_;
};

class AppTest : public ::testing::Test {
 protected:
  AppTest();
  explicit AppTest(ApiClient api, BackgroundTasks tasks = default_background_tasks());

  AppState& state() { return *state_; }
  RecordingApp& app() { return *app_; }
  const std::shared_ptr<RecordingApp>& shared_app() { return app_; }
  const calyra_app_shared::testing::TempDataHome& home() const { return *home_; }
  // The open connection of the slot (fails the test when none).
  void with_conn(const std::function<void(const calyra_core::sql::Connection&)>& body);

 private:
  std::unique_ptr<calyra_app_shared::testing::TempDataHome> home_;
  std::shared_ptr<calyra_app_shared::runtime::Runtime> runtime_;
  std::unique_ptr<AppState> state_;
  std::shared_ptr<RecordingApp> app_;
};

// A client of a port nothing listens on: any request fails at once.
ApiClient unreachable_client();

}  // namespace app_lib::commands::testing
