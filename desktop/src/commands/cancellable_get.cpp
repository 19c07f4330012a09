/*
 * Streams one URL into memory, giving up when the caller's flag is set or the body would pass
 * max_bytes.
 */
#include "app_lib/commands/cancellable_get.h"

namespace app_lib::commands {

std::expected<GetAnswer, std::string> cancellable_get(const calyra_app_shared::http::Client& http,
                                                      const std::string& url, const std::atomic<bool>& cancelled,
                                                      std::uint64_t max_bytes) {
  if (cancelled) return std::unexpected(std::string(kGetStopped));
  GetAnswer answer;
  bool too_large = false;
  const calyra_app_shared::http::StreamHandlers handlers{
      .on_head = [&](const calyra_app_shared::http::ResponseHead& head) { answer.status = head.status; },
      .on_chunk =
          [&](std::string_view chunk) {
            if (cancelled) return false;
            // The body never exceeds max_bytes, so the subtraction cannot wrap. With a limit of 10
            // and 8 bytes held, a chunk of 2 fits and one of 3 is refused.
            if (chunk.size() > max_bytes - answer.body.size()) {
              too_large = true;
              return false;
            }
            answer.body.append(chunk);
            return true;
          },
  };
  calyra_app_shared::http::Request request;
  request.url = url;
  auto head = http.stream(request, handlers);
  // The two flags come before the stream's own error, so a stop made here is reported by its
  // cause.
  if (cancelled) return std::unexpected(std::string(kGetStopped));
  if (too_large) return std::unexpected(std::string(kGetTooLarge) + std::to_string(max_bytes) + " bytes");
  if (!head) return std::unexpected(std::move(head).error().text);
  return answer;
}

}  // namespace app_lib::commands
