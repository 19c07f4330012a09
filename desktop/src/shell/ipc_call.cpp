/*
 * Carries a command's answer back to its caller at most once, and holds the small helpers for
 * reading a raw call's headers and quoting text as JSON.
 */
#include "app_lib/shell/ipc_call.h"

#include <atomic>

#include <nlohmann/json.hpp>

namespace app_lib::shell {

const std::string* RawPayload::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return &value;
  return nullptr;
}

struct IpcReply::State {
  Deliver deliver;
  std::atomic<bool> answered{false};
};

IpcReply::IpcReply(Deliver deliver) : state_(std::make_shared<State>()) {
  state_->deliver = std::move(deliver);
}

void IpcReply::resolve(std::string json) const {
  // exchange returns the earlier value, so of several threads answering at once exactly one gets
  // through.
  if (state_->answered.exchange(true)) return;
  state_->deliver(true, std::move(json));
}

void IpcReply::reject_json(std::string json_value) const {
  if (state_->answered.exchange(true)) return;
  state_->deliver(false, std::move(json_value));
}

void IpcReply::reject(std::string_view message) const { reject_json(json_string(message)); }

bool IpcReply::answered() const { return state_->answered.load(); }

// Invalid UTF-8 becomes the replacement character; nlohmann's default handler would throw.
std::string json_string(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace app_lib::shell
