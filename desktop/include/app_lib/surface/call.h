// Call: one call of a native command, as the shell hands it over.
//
//   name     the command name's bytes, exactly as the page sent them
//   payload  a JSON value, JSON text not read yet (read once, by the
//            command, only when it has keys to read), or a raw byte body
//            with the request's headers
//   reply    the channel that answers the page, used exactly once
//   app      the application handle of the calling web view
//   state    the managed application state; null when the shell manages
//            none (every command that reads it then answers the
//            "state not managed" text)
//
// A Call is moved, never copied. Dropping one whose reply was never used
// answers nothing: that is how an unknown name is released.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app_lib/commands/app_handle.h"
#include "app_lib/commands/app_state.h"
#include "app_lib/commands/raw_body.h"

namespace app_lib::surface {

using commands::AppHandle;
using commands::AppState;
using commands::RawBody;

// JSON text the shell did not read; the command reads it with
// calyra_core::json::parse_value.
struct JsonText {
  std::string text;
};

using Payload = std::variant<nlohmann::json, JsonText, RawBody>;

// The single answer of a call: resolved with JSON text, or rejected with
// an error text (sent to the page as a JSON string).
class Reply {
 public:
  // ok: the page's promise resolves with `json`; otherwise it rejects with
  // `json`, a JSON string.
  using Channel = std::function<void(bool ok, std::string json)>;

  Reply() = default;
  explicit Reply(Channel channel) : channel_(std::move(channel)) {}
  Reply(Reply&& other) noexcept : channel_(std::exchange(other.channel_, nullptr)) {}
  Reply& operator=(Reply&& other) noexcept {
    channel_ = std::exchange(other.channel_, nullptr);
    return *this;
  }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  // Whether the answer is still to be given.
  bool pending() const { return static_cast<bool>(channel_); }
  // Each answers once; a later call does nothing.
  void resolve(std::string json_text);
  void reject(std::string_view error_text);

 private:
  Channel channel_;
};

struct Call {
  std::string name;
  Payload payload;
  Reply reply;
  std::shared_ptr<AppHandle> app;
  AppState* state = nullptr;
};

}  // namespace app_lib::surface
