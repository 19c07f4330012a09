/*
 * Delivers a call's answer at most once: resolve and reject both empty the channel before invoking
 * it, so a later answer is dropped silently. Resolve expects text that is already JSON, whereas
 * reject encodes its plain text as a JSON string.
 */
#include "app_lib/surface/call.h"

#include "calyra_core/json/writer.h"

namespace app_lib::surface {

void Reply::resolve(std::string json_text) {
  if (!channel_) return;
  auto channel = std::exchange(channel_, nullptr);
  channel(true, std::move(json_text));
}

void Reply::reject(std::string_view error_text) {
  if (!channel_) return;
  auto channel = std::exchange(channel_, nullptr);
  calyra_core::json::Writer out;
  out.string(error_text);
  channel(false, out.take());
}

}  // namespace app_lib::surface
