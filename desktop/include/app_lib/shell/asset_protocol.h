// Answers the web view's requests on the application's scheme from an asset
// table.
//
// A request's path is cleaned (query and fragment dropped, one trailing and
// one leading "/" removed, percent-escapes decoded; empty means
// "index.html") and looked up; when absent, "<path>.html", "<path>/index.html"
// and finally "index.html" are tried, so every route of the single-page
// interface is answered with the page. Each fallback is reported through
// `diagnose`. The body is decoded afresh for every request.
//
// Every response names the application's origin in
// "Access-Control-Allow-Origin"; it carries no content security policy and
// no caching headers.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_lib/shell/assets.h"

namespace app_lib::shell {

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;  // in sending order
  std::vector<std::uint8_t> body;
};

// Receives one line per fallback taken (or the final miss).
using AssetDiagnostics = std::function<void(std::string_view line)>;

// Writes each line to standard error.
void diagnose_to_stderr(std::string_view line);

// The answer to a request for `url` (an absolute "qiro://localhost/…" URL or
// a bare path). Fails, with the text of the last diagnostic, when not even
// "index.html" is in `table` or the stored stream does not decode.
std::expected<AssetResponse, std::string> serve_asset(std::string_view url, const AssetTable& table,
                                                      const AssetDiagnostics& diagnose = diagnose_to_stderr);

// The request path as looked up, without its leading "/": "" and "/" give
// "index.html", "/a%2Ehtml?x#y" gives "a.html".
std::string request_path(std::string_view url);

// Decodes every "%XX" escape, "%00" included, so no byte is lost; a "%" not
// followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

// The content type of `path` (as `request_path` gives it) with content
// `bytes`: ".svg" by its name; otherwise a recognised binary signature (PNG,
// JPEG, GIF, WebP, WebAssembly, WOFF) first, then the extension; an unknown
// extension gives "text/html".
std::string_view content_type_for(std::string_view path, std::span<const std::uint8_t> bytes);

}  // namespace app_lib::shell
