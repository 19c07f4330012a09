// The one HTTP client of the program's conversation with its server.
//
// Built on libcurl with OpenSSL: TLS 1.2 and 1.3 only; HTTP/2 offered by ALPN,
// then HTTP/1.1; 10 s to connect; a request fails when no data of the answer
// arrives for 30 s; no overall time-out; idle pooled connections closed after
// 20 s; TCP keep-alive after 60 s; redirects never followed (a bearer token
// must not reach another host). The certificate chain must lead to the
// configured roots, and a connection to a pinned host must present a pinned
// key (see pinning.h). Only http and https URLs are accepted.
//
// Copies share one connection pool; `send` may run on any number of threads
// at once.
#pragma once

#include <cstdint>
#include "calyra_core/expected.h"
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calyra_app_shared/api/api_error.h"
#include "calyra_app_shared/server_config.h"
#include "calyra_vault_crypto/wiped_string.h"

namespace calyra_app_shared::http {

using Header = std::pair<std::string, std::string>;

struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<Header> headers;
  // Sent as given, with its own content type header. It may carry a
  // password, so it is wiped when it goes; libcurl sends from this buffer.
  std::optional<calyra_vault_crypto::WipedString> body;
  // A body read from this file as it is sent, never held whole; each send
  // opens the file anew and reads it from the start, so a repeated request
  // sends the same bytes. The length is the file's size when the send opens
  // it; a file that then ends sooner fails the send. Takes the place of
  // `body` when both are set.
  std::optional<std::filesystem::path> body_file = std::nullopt;
};

// Whether `status` is one of success (200 to 299).
inline bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

struct Response {
  std::uint16_t status = 0;
  std::vector<Header> headers;  // as received; values without surrounding blanks
  std::string body;             // exactly as received

  // The first header of that name (names compare without regard to case).
  const std::string* header(std::string_view name) const;
};

// The status and headers of an answer whose body is handed on in pieces.
struct ResponseHead {
  std::uint16_t status = 0;
  std::vector<Header> headers;

  const std::string* header(std::string_view name) const;
};

// What a streamed request does with its answer. on_head is called once, with
// the final answer's status and headers, before any piece of its body (also
// when the body is empty); on_chunk with each piece as it arrives, in order,
// and returning false stops the transfer, which then fails.
struct StreamHandlers {
  std::function<void(const ResponseHead&)> on_head;
  std::function<bool(std::string_view chunk)> on_chunk;
};

class Client {
 public:
  explicit Client(const ServerConfig& config);

  // Sends the request and reads the whole answer, whatever its status. A
  // failed pin check carries the pin-mismatch marker among its causes.
  calyra::expected<Response, api::Failure> send(const Request& request) const;

  // Sends the request like send, with the same TLS, pins and time-outs, and
  // hands the body on as it arrives instead of keeping it. Returns the head
  // once the body has ended cleanly. A body cut short (a connection closed
  // before its Content-Length, an unfinished chunked or HTTP/2 stream), a
  // stall of 30 s or a stop asked by on_chunk is a failure, even after
  // pieces were handed on.
  calyra::expected<ResponseHead, api::Failure> stream(const Request& request, const StreamHandlers& handlers) const;

 private:
  struct Pool;
  struct Transfer;
  calyra::expected<void, api::Failure> perform(const Request& request, Transfer& transfer) const;

  std::shared_ptr<const Pool> pool_;
};

// `url` with any user information ("user:password@") removed, for error texts.
std::string url_for_display(std::string_view url);

}  // namespace calyra_app_shared::http
