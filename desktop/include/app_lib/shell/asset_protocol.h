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
// "Access-Control-Allow-Origin" and carries a content security policy
// (content_security_policy), and no caching headers. The policy is what
// keeps a script out of the page that the page did not bring: a saved page
// or a mail body shown in a frame of it (same origin when written into a
// srcdoc or about:blank frame) inherits the policy, so its inline scripts,
// "on…=" handlers and "javascript:" links never run, and could otherwise
// reach the call channel through window.top. The window cannot tell which
// frame a call comes from, so this and the frames' sandbox are the defence.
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
// `frame_sources`: the origins whose pages the interface frames (the
// server's, for mail bodies); none lets no framed web page load.
std::expected<AssetResponse, std::string> serve_asset(std::string_view url, const AssetTable& table,
                                                      const AssetDiagnostics& diagnose = diagnose_to_stderr,
                                                      std::span<const std::string> frame_sources = {});

// The policy of every answer: everything from the application's own origin
// only, scripts also by the given hashes ("'sha256-<base64>'") and nothing
// inline otherwise, inline styles allowed (the interface's components set
// them), images also from data:, blob: and the web (a mail's pictures, once
// the user asks for them), frames only from blob: URLs (the offline reader's
// saved page, which the interface makes) and `frame_sources`, no plugins
// ("object-src 'none'") and no "<base>".
std::string content_security_policy(std::span<const std::string> script_hashes,
                                    std::span<const std::string> frame_sources);

// The hashes, as a policy names them, of the inline "<script>" elements of
// `html` (those without a "src" attribute), in document order.
std::vector<std::string> inline_script_hashes(std::string_view html);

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
