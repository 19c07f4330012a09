/*
 * Plays the desktop window's part for a page: events go into a shared log, and requests to open,
 * ask or notify are written to JSON lists that a test can read back. Stream threads sleep in the
 * log until an event or the close wakes them, each bringing its own position. A dialog call takes
 * its queued answer first, then records the question together with that answer, then returns it.
 * The lists share one mutex and the log has its own, so a waiting stream does not hold up a
 * dialog.
 */
#include "bridge_app.h"

#include <variant>

namespace qiro_test_bridge {

using nlohmann::json;
using app_lib::shell::DialogKind;

namespace {

std::string kind_name(MessageKind kind) {
  switch (kind) {
    case MessageKind::info:
      return "info";
    case MessageKind::warning:
      return "warning";
    case MessageKind::error:
      return "error";
  }
  // Reached only by a value outside the cases above, which a C++ enum can hold.
  return "info";
}

// A cancelled dialog becomes JSON null; a path and the plain string alternative both become a JSON
// string.
json choice_json(const std::optional<FileChoice>& choice) {
  if (!choice) return nullptr;
  if (const auto* path = std::get_if<std::filesystem::path>(&*choice)) return path->string();
  return std::get<std::string>(*choice);
}

json filters_json(const std::vector<app_lib::commands::DialogFilter>& filters) {
  json out = json::array();
  for (const auto& filter : filters) out.push_back({{"name", filter.name}, {"extensions", filter.extensions}});
  return out;
}

// An answer without a path counts as a cancel, just like no answer.
std::optional<FileChoice> file_choice(std::optional<app_lib::shell::DialogAnswer> answer) {
  if (!answer || !answer->path) return std::nullopt;
  return FileChoice{*answer->path};
}

}  // namespace

void EventLog::add(Event event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  // Wakes all waiters, since each stream reads from its own position; the lock is already
  // released, so they can take it at once.
  arrived_.notify_all();
}

std::size_t EventLog::end() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

std::vector<Event> EventLog::after(std::size_t from, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // The condition is checked before sleeping, so an event added between two calls is not missed:
  // with from = 3 and five events logged, events 3 and 4 return at once.
  arrived_.wait_for(lock, wait, [&] { return closed_ || events_.size() > from; });
  // Closing wins over unread events. The size check also keeps the range below valid when `from`
  // is at or past the end.
  if (closed_ || events_.size() <= from) return {};
  return {events_.begin() + static_cast<std::ptrdiff_t>(from), events_.end()};
}

void EventLog::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  arrived_.notify_all();
}

bool EventLog::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void BridgeApp::emit(std::string_view event, std::string_view payload_json) {
  // The window hands the page null for a payload it cannot read; so do we.
  std::string payload = json::accept(payload_json) ? std::string(payload_json) : "null";
  events_.add(Event{std::string(event), std::move(payload)});
}

std::expected<void, std::string> BridgeApp::open_with_system(std::string_view url) {
  record_opened(std::string(url));
  return {};
}

std::expected<void, std::string> BridgeApp::open_path(const std::filesystem::path& path) {
  record_opened(path.string());
  return {};
}

std::expected<void, std::string> BridgeApp::reveal_in_folder(const std::filesystem::path& path) {
  record_opened(path.string());
  return {};
}

std::optional<FileChoice> BridgeApp::save_dialog(const app_lib::commands::SaveDialog& dialog) {
  auto choice = file_choice(answers_.take(DialogKind::save));
  record_dialog({{"kind", "save"},
                 {"defaultName", dialog.default_name},
                 {"filters", filters_json(dialog.filters)},
                 {"answer", choice_json(choice)}});
  return choice;
}

std::optional<FileChoice> BridgeApp::pick_dialog(const app_lib::commands::PickDialog& dialog) {
  auto choice = file_choice(answers_.take(DialogKind::open));
  record_dialog({{"kind", "open"}, {"filters", filters_json(dialog.filters)}, {"answer", choice_json(choice)}});
  return choice;
}

bool BridgeApp::message_box(std::string_view title, std::string_view message, MessageKind kind) {
  return page_message_box(title, message, kind_name(kind), "OkCancel");
}

bool BridgeApp::page_message_box(std::string_view title, std::string_view message, std::string_view kind,
                                 std::string_view buttons) {
  const auto answer = answers_.take(DialogKind::message);
  // No queued answer reads as not confirmed.
  const bool confirmed = answer && answer->confirmed;
  record_dialog({{"kind", "message"},
                 {"title", std::string(title)},
                 {"message", std::string(message)},
                 {"level", std::string(kind)},
                 {"buttons", std::string(buttons)},
                 {"answer", confirmed}});
  return confirmed;
}

void BridgeApp::notify(std::string_view title, std::string_view body) {
  std::lock_guard lock(mutex_);
  notifications_.push_back({{"title", std::string(title)}, {"body", std::string(body)}});
}

void BridgeApp::record_opened(std::string what) {
  std::lock_guard lock(mutex_);
  opened_.push_back(std::move(what));
}

void BridgeApp::record_dialog(json asked) {
  std::lock_guard lock(mutex_);
  dialogs_.push_back(std::move(asked));
}

json BridgeApp::dialogs() const {
  // Returns a copy made under the lock, so the caller can serialize it while other threads keep
  // recording.
  std::lock_guard lock(mutex_);
  return dialogs_;
}

json BridgeApp::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

json BridgeApp::notifications() const {
  std::lock_guard lock(mutex_);
  return notifications_;
}

}  // namespace qiro_test_bridge
