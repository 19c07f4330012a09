// The base of a desktop test: a temporary data directory, a task runtime,
// an AppState whose client points at a closed loopback port (or at a test
// server), and an application handle that records what is emitted.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_lib/commands/app_handle.h"
#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"
#include "calyra_app_shared/whole_file.h"
#include "support/temp_data_home.h"

namespace app_lib::commands::testing {

struct Emitted {
  std::string event;
  std::string payload;
  bool operator==(const Emitted&) const = default;
};
void PrintTo(const Emitted& emitted, std::ostream* out);

// A fake shell: records events, opened URLs and paths, revealed paths,
// dialogs and message boxes; answers dialogs from a script (cancel when none
// is left) and opener calls with success unless told to fail.
class RecordingApp final : public AppHandle {
 public:
  explicit RecordingApp(AppState& state) : state_(state) {}
  void emit(std::string_view event, std::string_view payload_json) override;
  AppState& state() override { return state_; }
  std::expected<void, std::string> open_with_system(std::string_view url) override;
  std::expected<void, std::string> open_path(const std::filesystem::path& path) override;
  std::expected<void, std::string> reveal_in_folder(const std::filesystem::path& path) override;
  std::optional<FileChoice> save_dialog(const SaveDialog& dialog) override;
  std::optional<FileChoice> pick_dialog(const PickDialog& dialog) override;
  bool message_box(std::string_view title, std::string_view message, MessageKind kind) override;
  void request_restart() override;
  std::optional<std::filesystem::path> app_data_dir() override;
  std::optional<std::filesystem::path> app_config_dir() override;
  std::optional<std::filesystem::path> resource_dir() override;

  std::vector<Emitted> events() const;
  void clear();

  // Scripting. Each dialog takes the next scripted answer of its kind.
  void script_save(std::optional<FileChoice> answer);
  void script_pick(std::optional<FileChoice> answer);
  void script_message_box(bool answer);
  void crash_dialogs(std::string what);  // every later dialog throws std::runtime_error(what)
  void fail_opener(std::string text);  // every later open (URL or path) or reveal fails with it
  void set_folders(std::optional<std::filesystem::path> data, std::optional<std::filesystem::path> config,
                   std::optional<std::filesystem::path> resources);

  // What was asked of the shell.
  std::vector<std::string> opened() const;
  std::vector<std::filesystem::path> opened_paths() const;
  std::vector<std::filesystem::path> revealed() const;
  std::vector<SaveDialog> save_dialogs() const;
  std::vector<PickDialog> pick_dialogs() const;
  std::vector<std::string> message_boxes() const;  // "title: message"
  int restarts() const;

 private:
  AppState& state_;
  mutable std::mutex mutex_;
  std::vector<Emitted> events_;
  std::vector<std::optional<FileChoice>> save_script_, pick_script_;
  std::vector<bool> message_script_;
  std::optional<std::string> dialog_crash_;
  std::optional<std::string> opener_failure_;
  std::vector<std::string> opened_;
  std::vector<std::filesystem::path> opened_paths_;
  std::vector<std::filesystem::path> revealed_;
  std::vector<SaveDialog> save_dialogs_;
  std::vector<PickDialog> pick_dialogs_;
  std::vector<std::string> message_boxes_;
  int restarts_ = 0;
  std::optional<std::filesystem::path> data_dir_, config_dir_, resource_dir_;
};

class AppTest : public ::testing::Test {
 protected:
  AppTest();
  // `clock`: the runtime's (the steady clock when none; a manual clock lets
  // a test drive the background tasks' waits by hand).
  explicit AppTest(ApiClient api, BackgroundTasks tasks = default_background_tasks(),
                   std::shared_ptr<calyra_app_shared::runtime::Clock> clock = nullptr);

  AppState& state() { return *state_; }
  RecordingApp& app() { return *app_; }
  const std::shared_ptr<RecordingApp>& shared_app() { return app_; }
  const calyra_app_shared::testing::TempDataHome& home() const { return *home_; }
  // The open connection of the slot (fails the test when none).
  void with_conn(const std::function<void(const calyra_core::sql::Connection&)>& body);
  // Opens `user`'s migrated database into the slot, as a sign-in does (a
  // database that never pulled starts without its seeded Inbox).
  void open_user_database(const std::string& user = "user-1");
  // The single integer `sql` answers on the slot's connection.
  std::int64_t query_int(std::string_view sql);

 private:
  std::unique_ptr<calyra_app_shared::testing::TempDataHome> home_;
  std::shared_ptr<calyra_app_shared::runtime::Runtime> runtime_;
  std::unique_ptr<AppState> state_;
  std::shared_ptr<RecordingApp> app_;
};

// A client of a port nothing listens on: any request fails at once.
ApiClient unreachable_client();

// The value of a command that must succeed (a failure fails the test and
// gives a default value).
template <class T>
T ok(CommandResult<T> result) {
  if (!result) {
    ADD_FAILURE() << "command failed: " << result.error();
    return T{};
  }
  return std::move(*result);
}

// The error text of a command that must fail.
template <class T>
std::string failure(const CommandResult<T>& result) {
  if (result) {
    ADD_FAILURE() << "command succeeded";
    return "";
  }
  return result.error();
}

// "ok" for a command that succeeded, else its error text: one value for a
// table of cases whose outcome may go either way.
template <class T>
std::string error_of(const CommandResult<T>& result) {
  return result ? std::string("ok") : result.error();
}

// The whole of a file as text; empty when it cannot be read (the checks
// compare and search it as a string).
inline std::string file_text(const std::filesystem::path& path) {
  return calyra_app_shared::read_whole_file(path).value_or(std::string());
}

}  // namespace app_lib::commands::testing
