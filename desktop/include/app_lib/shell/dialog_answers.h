// Answers queued for the next native dialogs, for test runs that drive a
// whole program (the window's test-control harness, the test bridge): a file
// dialog answers a path or cancels, a message box answers OK or Cancel.
//
// An answer is written as {"kind": "save" | "open" | "message",
// "path": "<absolute path>" | null, "answer": true | false}; "path" counts
// for the file dialogs, "answer" for message boxes. Each dialog takes the
// oldest answer of its kind. Nothing here shows a dialog or depends on GTK.
#pragma once

#include <deque>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace app_lib::shell {

enum class DialogKind { save, open, message };

struct DialogAnswer {
  DialogKind kind = DialogKind::message;
  std::optional<std::filesystem::path> path;  // file dialogs: none cancels
  bool confirmed = false;                     // message boxes: true for OK
};

// The answer `value` describes, or why it is none.
inline std::expected<DialogAnswer, std::string> dialog_answer_from_json(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected("a dialog answer is an object");
  const auto kind = value.find("kind");
  if (kind == value.end() || !kind->is_string()) return std::unexpected("missing required key kind");
  DialogAnswer answer;
  const std::string name = kind->get<std::string>();
  if (name == "save") {
    answer.kind = DialogKind::save;
  } else if (name == "open") {
    answer.kind = DialogKind::open;
  } else if (name == "message") {
    answer.kind = DialogKind::message;
  } else {
    return std::unexpected("unknown dialog kind " + name);
  }
  if (answer.kind == DialogKind::message) {
    const auto confirmed = value.find("answer");
    if (confirmed == value.end() || !confirmed->is_boolean()) return std::unexpected("missing required key answer");
    answer.confirmed = confirmed->get<bool>();
    return answer;
  }
  const auto path = value.find("path");
  if (path == value.end()) return std::unexpected("missing required key path");
  if (path->is_null()) return answer;
  if (!path->is_string() || !std::filesystem::path(path->get<std::string>()).is_absolute())
    return std::unexpected("path must be an absolute path or null");
  answer.path = std::filesystem::path(path->get<std::string>());
  return answer;
}

// The queue; callable from any thread.
class DialogAnswers {
 public:
  void push(DialogAnswer answer) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(answer));
  }

  // The oldest queued answer of `kind`, taken out; none when none is queued.
  std::optional<DialogAnswer> take(DialogKind kind) {
    std::lock_guard lock(mutex_);
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (it->kind != kind) continue;
      DialogAnswer answer = std::move(*it);
      queue_.erase(it);
      return answer;
    }
    return std::nullopt;
  }

 private:
  std::mutex mutex_;
  std::deque<DialogAnswer> queue_;
};

}  // namespace app_lib::shell
