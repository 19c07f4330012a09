/*
 * Stands in for the desktop shell and sets up the state that command tests run against. A call to
 * the fake shell is first added to a log and then answered from what the test scripted beforehand.
 * One mutex guards logs, scripts and folders, and the getters hand out copies, so background tasks
 * may call in while a test reads. The database helpers reach the open connection through
 * with_conn, which takes the state's database lock first.
 */
#include "support/app_fixture.h"

#include <ostream>
#include <stdexcept>

#include "app_lib/commands/session.h"
#include "calyra_app_shared/sync_engine/services.h"

namespace app_lib::commands::testing {

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of Emitted. Without
// it a failed comparison would print raw bytes.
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

namespace {

// Answers in the order they were scripted. An empty script and a scripted cancel both give
// nullopt: with one file and one cancel queued, the calls give the file, then nullopt, then
// nullopt for good. The caller must already hold the mutex.
template <class T>
std::optional<T> take_front(std::vector<std::optional<T>>& script) {
  if (script.empty()) return std::nullopt;
  auto answer = std::move(script.front());
  script.erase(script.begin());
  return answer;
}

}  // namespace

std::expected<void, std::string> RecordingApp::open_with_system(std::string_view url) {
  std::lock_guard lock(mutex_);
  // Logged before the failure check, so an attempt that is made to fail still shows up in
  // opened(). The two methods below keep the same order.
  opened_.emplace_back(url);
  // The failure text is copied and not used up, so it applies to all three opener calls from then
  // on.
  if (opener_failure_) return std::unexpected(*opener_failure_);
  return {};
}

std::expected<void, std::string> RecordingApp::open_path(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  opened_paths_.push_back(path);
  if (opener_failure_) return std::unexpected(*opener_failure_);
  return {};
}

std::expected<void, std::string> RecordingApp::reveal_in_folder(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  revealed_.push_back(path);
  if (opener_failure_) return std::unexpected(*opener_failure_);
  return {};
}

std::optional<FileChoice> RecordingApp::save_dialog(const SaveDialog& dialog) {
  std::lock_guard lock(mutex_);
  save_dialogs_.push_back(dialog);
  // The request is already logged at this point, and the lock is released as the exception leaves.
  // No scripted answer is consumed by a crash.
  if (dialog_crash_) throw std::runtime_error(*dialog_crash_);
  return take_front(save_script_);
}

std::optional<FileChoice> RecordingApp::pick_dialog(const PickDialog& dialog) {
  std::lock_guard lock(mutex_);
  pick_dialogs_.push_back(dialog);
  if (dialog_crash_) throw std::runtime_error(*dialog_crash_);
  return take_front(pick_script_);
}

bool RecordingApp::message_box(std::string_view title, std::string_view message, MessageKind /*kind*/) {
  std::lock_guard lock(mutex_);
  message_boxes_.push_back(std::string(title) + ": " + std::string(message));
  // With no answer left the box counts as declined, so a test must script true to get past a
  // confirmation.
  if (message_script_.empty()) return false;
  bool answer = message_script_.front();
  message_script_.erase(message_script_.begin());
  return answer;
}

// Just counts the request; the test process keeps running.
void RecordingApp::request_restart() {
  std::lock_guard lock(mutex_);
  ++restarts_;
}

// Gives nullopt until set_folders supplies a path, which is how a test plays a system without such
// a folder. The config and resource folders work the same way.
std::optional<std::filesystem::path> RecordingApp::app_data_dir() {
  std::lock_guard lock(mutex_);
  return data_dir_;
}

std::optional<std::filesystem::path> RecordingApp::app_config_dir() {
  std::lock_guard lock(mutex_);
  return config_dir_;
}

std::optional<std::filesystem::path> RecordingApp::resource_dir() {
  std::lock_guard lock(mutex_);
  return resource_dir_;
}

void RecordingApp::script_save(std::optional<FileChoice> answer) {
  std::lock_guard lock(mutex_);
  save_script_.push_back(std::move(answer));
}

void RecordingApp::script_pick(std::optional<FileChoice> answer) {
  std::lock_guard lock(mutex_);
  pick_script_.push_back(std::move(answer));
}

void RecordingApp::script_message_box(bool answer) {
  std::lock_guard lock(mutex_);
  message_script_.push_back(answer);
}

void RecordingApp::crash_dialogs(std::string what) {
  std::lock_guard lock(mutex_);
  dialog_crash_ = std::move(what);
}

void RecordingApp::fail_opener(std::string text) {
  std::lock_guard lock(mutex_);
  opener_failure_ = std::move(text);
}

// Replaces all three folders at once, so passing nullopt clears one that was set earlier.
void RecordingApp::set_folders(std::optional<std::filesystem::path> data, std::optional<std::filesystem::path> config,
                               std::optional<std::filesystem::path> resources) {
  std::lock_guard lock(mutex_);
  data_dir_ = std::move(data);
  config_dir_ = std::move(config);
  resource_dir_ = std::move(resources);
}

std::vector<std::string> RecordingApp::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

std::vector<std::filesystem::path> RecordingApp::opened_paths() const {
  std::lock_guard lock(mutex_);
  return opened_paths_;
}

std::vector<std::filesystem::path> RecordingApp::revealed() const {
  std::lock_guard lock(mutex_);
  return revealed_;
}

std::vector<SaveDialog> RecordingApp::save_dialogs() const {
  std::lock_guard lock(mutex_);
  return save_dialogs_;
}

std::vector<PickDialog> RecordingApp::pick_dialogs() const {
  std::lock_guard lock(mutex_);
  return pick_dialogs_;
}

std::vector<std::string> RecordingApp::message_boxes() const {
  std::lock_guard lock(mutex_);
  return message_boxes_;
}

int RecordingApp::restarts() const {
  std::lock_guard lock(mutex_);
  return restarts_;
}

// Throws rather than asserts, because it returns a value and runs while the fixture is still being
// constructed, where a fatal assertion cannot be used.
ApiClient unreachable_client() {
  auto client = ApiClient::with_base_url("http://127.0.0.1:9");
  if (!client) throw std::runtime_error(client.error());
  return std::move(*client);
}

AppTest::AppTest() : AppTest(unreachable_client()) {}

// Members are built in the order they are declared: home, runtime, state, app. The temporary home
// is thus in place before the state exists and goes away after it. The app keeps a reference to
// the state, so a copy of shared_app() must not be used once the fixture is gone.
AppTest::AppTest(ApiClient api, BackgroundTasks tasks, std::shared_ptr<calyra_app_shared::runtime::Clock> clock)
    : home_(std::make_unique<calyra_app_shared::testing::TempDataHome>()),
      runtime_(std::make_shared<calyra_app_shared::runtime::Runtime>(
          calyra_app_shared::runtime::Runtime::kMinWorkers, std::move(clock))),
      state_(std::make_unique<AppState>(std::move(api), runtime_, std::move(tasks))),
      app_(std::make_shared<RecordingApp>(*state_)) {}

// The guard lives until body returns, so body should use the connection it is handed and not keep
// it. If the slot is closed, the assertion leaves this function alone: body is skipped and the
// calling test carries on, marked as failed.
void AppTest::with_conn(const std::function<void(const calyra_core::sql::Connection&)>& body) {
  auto guard = calyra_app_shared::sync_engine::lock_db(*state_->db);
  ASSERT_TRUE(guard.is_open());
  body(*guard.conn());
}

void AppTest::open_user_database(const std::string& user) {
  auto opened = open_database(*state_, user);
  ASSERT_TRUE(opened) << opened.error();
}

// A fatal assertion needs a function returning void, so the query sits in a lambda and its result
// comes out through `value`. If the slot is closed or the query fails, the answer is 0 with a
// failure recorded.
std::int64_t AppTest::query_int(std::string_view sql) {
  std::int64_t value = 0;
  with_conn([&](const calyra_core::sql::Connection& conn) {
    auto row = conn.query_row<std::int64_t>(sql);
    ASSERT_TRUE(row) << sql << ": " << row.error().display();
    value = *row;
  });
  return value;
}

}  // namespace app_lib::commands::testing
