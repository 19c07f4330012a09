// The application handle of the test bridge: the window's part played over
// loopback HTTP. Events go to every connected event stream; dialogs and
// message boxes take the answers a test queued (cancel when none is queued,
// at once, so a test never hangs on a box nobody will answer); the system
// opener only records what it was asked to open and launches nothing; the
// shell's folders lie inside the bridge's own data folder.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_lib/commands/app_handle.h"
#include "app_lib/shell/dialog_answers.h"

namespace qiro_test_bridge {

using app_lib::commands::AppState;
using app_lib::commands::FileChoice;
using app_lib::commands::MessageKind;

// One event as the page receives it.
struct Event {
  std::string name;
  std::string payload_json;
};

// Every event sent since the start, numbered from 0, for the streams to
// read from where each one stands.
class EventLog {
 public:
  void add(Event event);
  // The number the next event will have (where a new stream starts).
  std::size_t end() const;
  // The events from `from` on, waiting up to `wait` for one to come; empty
  // when none came or the log was closed.
  std::vector<Event> after(std::size_t from, std::chrono::milliseconds wait);
  // Wakes every waiting stream for good.
  void close();
  bool closed() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Event> events_;
  bool closed_ = false;
};

class BridgeApp final : public app_lib::commands::AppHandle {
 public:
  BridgeApp(AppState& state, std::filesystem::path folder) : state_(state), folder_(std::move(folder)) {}

  void emit(std::string_view event, std::string_view payload_json) override;
  AppState& state() override { return state_; }
  std::expected<void, std::string> open_with_system(std::string_view url) override;
  std::expected<void, std::string> open_path(const std::filesystem::path& path) override;
  std::expected<void, std::string> reveal_in_folder(const std::filesystem::path& path) override;
  std::optional<FileChoice> save_dialog(const app_lib::commands::SaveDialog& dialog) override;
  std::optional<FileChoice> pick_dialog(const app_lib::commands::PickDialog& dialog) override;
  bool message_box(std::string_view title, std::string_view message, MessageKind kind) override;
  void request_restart() override {}
  std::optional<std::filesystem::path> app_data_dir() override { return folder_ / "app-data"; }
  std::optional<std::filesystem::path> app_config_dir() override { return folder_ / "app-config"; }
  std::optional<std::filesystem::path> resource_dir() override { return std::nullopt; }

  // The page's own message box (the dialog plugin): the same queue as the
  // native message boxes. `kind` and `buttons` as the page sent them.
  bool page_message_box(std::string_view title, std::string_view message, std::string_view kind,
                        std::string_view buttons);
  // A notification the page showed.
  void notify(std::string_view title, std::string_view body);
  // What the opener was asked, in order: URLs, and paths opened or revealed.
  void record_opened(std::string what);

  app_lib::shell::DialogAnswers& answers() { return answers_; }
  EventLog& events() { return events_; }
  // Every dialog asked so far, with what it answered.
  nlohmann::json dialogs() const;
  nlohmann::json opened() const;
  nlohmann::json notifications() const;

 private:
  void record_dialog(nlohmann::json asked);

  AppState& state_;
  std::filesystem::path folder_;
  app_lib::shell::DialogAnswers answers_;
  EventLog events_;
  mutable std::mutex mutex_;
  nlohmann::json dialogs_ = nlohmann::json::array();
  nlohmann::json opened_ = nlohmann::json::array();
  nlohmann::json notifications_ = nlohmann::json::array();
};

}  // namespace qiro_test_bridge
