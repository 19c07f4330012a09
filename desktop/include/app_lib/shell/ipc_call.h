// One call of a native command made by the window's page, as the shell
// hands it to the command dispatcher.
//
// The shell has already checked who is calling (the main window's web view,
// a page of the application's origin) and answered the shell's own plugin
// commands itself; what reaches the dispatcher is one of the program's own
// commands. Nothing here depends on GTK.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace app_lib::shell {

// A call made with a raw body: the bytes and the request's headers, names in
// lower case, in the order the web view sent them.
struct RawPayload {
  std::vector<std::uint8_t> body;
  std::vector<std::pair<std::string, std::string>> headers;

  // The value of header `name` (lower case), or nullptr.
  const std::string* header(std::string_view name) const;
};

// The argument: JSON text (normally an object of camelCase keys) or a raw body.
using IpcPayload = std::variant<std::string, RawPayload>;

// The way back to the page's promise. Copies share one state: the first
// answer wins and later ones are dropped, so a reply can be handed on freely.
// Callable from any thread; the answer is queued to the main loop and never
// blocks the caller.
class IpcReply {
 public:
  // `deliver(ok, json)` receives the one answer.
  using Deliver = std::function<void(bool ok, std::string json)>;
  explicit IpcReply(Deliver deliver);

  // Resolves the page's call with `json` (JSON text; "null" for no value).
  void resolve(std::string json) const;
  // Rejects it with `json_value`, a JSON value (in this program a string).
  void reject_json(std::string json_value) const;
  // Rejects it with the error text `message`, written as a JSON string.
  void reject(std::string_view message) const;
  // Whether an answer was given.
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct IpcCall {
  std::string command;  // exactly the bytes the page sent
  IpcPayload payload;
  std::string window_label;  // the calling web view's window
  IpcReply reply;
};

// Takes the call and answers whether the name is one of the program's
// commands. False: the call was released without an answer and the shell
// rejects it with "Command <name> not found".
using Dispatcher = std::function<bool(IpcCall call)>;

// `text` as a JSON string literal; invalid UTF-8 is replaced, never thrown.
std::string json_string(std::string_view text);

}  // namespace app_lib::shell
