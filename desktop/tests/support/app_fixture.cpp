#include "support/app_fixture.h"

#include <ostream>

#include "calyra_app_shared/sync_engine/services.h"

namespace app_lib::commands::testing {

void PrintTo(const Emitted& emitted, std::ostream* out) { *out << emitted.event << " " << emitted.payload; }

void RecordingApp::emit(std::string_view event, std::string_view payload_json) {
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(event), std::string(payload_json)});
}

std::vector<Emitted> RecordingApp::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void RecordingApp::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

ApiClient unreachable_client() {
  auto client = ApiClient::with_base_url("http://127.0.0.1:9");
  if (!client) throw std::runtime_error(client.error());
  return std::move(*client);
}

AppTest::AppTest() : AppTest(unreachable_client()) {}

AppTest::AppTest(ApiClient api, BackgroundTasks tasks)
    : home_(std::make_unique<calyra_app_shared::testing::TempDataHome>()),
      runtime_(std::make_shared<calyra_app_shared::runtime::Runtime>()),
      state_(std::make_unique<AppState>(std::move(api), runtime_, std::move(tasks))),
      app_(std::make_shared<RecordingApp>(*state_)) {}

void AppTest::with_conn(const std::function<void(const calyra_core::sql::Connection&)>& body) {
  auto guard = calyra_app_shared::sync_engine::lock_db(*state_->db);
  ASSERT_TRUE(guard.is_open());
  body(*guard.conn());
}

}  // namespace app_lib::commands::testing
