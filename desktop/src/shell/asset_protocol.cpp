/*
 * Answers a request for a bundled interface file: it turns the URL into a path, looks that up in
 * the asset table, and returns the decoded bytes with their headers. The lookup tries several
 * spellings of the path and ends at the index page, so an address known only to the page's own
 * router still loads the application. The content type is judged from the decoded bytes and the
 * requested path. For HTML, the inline scripts are hashed and the hashes are written into the
 * page's Content-Security-Policy.
 */
#include "app_lib/shell/asset_protocol.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>
#include <iostream>

#include "app_lib/shell/app_config.h"

namespace app_lib::shell {
namespace {

// Serves both as the name of an empty path and as the last candidate in serve_asset.
constexpr std::string_view kIndex = "index.html";

// Returns 0 to 15, or -1 for a character that is not a hex digit.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two more characters. One that is cut short or not hex is kept as written, so
    // "100%" and "%zz" pass through unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own step passes the percent sign. Output is not decoded
        // again, so "%2541" gives "%41".
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

namespace {

// The path part of an absolute URL ("scheme://authority/path"), or `url`
// itself when it has no scheme and authority.
std::string_view path_of(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || url.find_first_of("/?#") < scheme_end) return url;
  auto path_start = url.find_first_of("/?#", scheme_end + 3);
  // A URL that stops after its authority has an empty path, which request_path turns into the
  // index page.
  return path_start == std::string_view::npos ? std::string_view{} : url.substr(path_start);
}

bool starts_with_bytes(std::span<const std::uint8_t> bytes, std::string_view signature,
                       std::size_t offset = 0) {
  // Checking the length first keeps the loop inside the bytes: "WEBP" at offset 8 needs at least
  // 12.
  if (bytes.size() < offset + signature.size()) return false;
  for (std::size_t i = 0; i < signature.size(); ++i)
    if (bytes[offset + i] != static_cast<std::uint8_t>(signature[i])) return false;
  return true;
}

// Binary formats recognised by their leading bytes. Icons are left to their
// extension on purpose: the ICO signature is too weak to trust.
std::string_view type_by_signature(std::span<const std::uint8_t> bytes) {
  using namespace std::string_view_literals;
  if (starts_with_bytes(bytes, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts_with_bytes(bytes, "\xff\xd8\xff"sv)) return "image/jpeg";
  if (starts_with_bytes(bytes, "GIF87a"sv) || starts_with_bytes(bytes, "GIF89a"sv)) return "image/gif";
  // RIFF is a container shared with other formats such as WAV, so the form name at byte 8 has to
  // match too.
  if (starts_with_bytes(bytes, "RIFF"sv) && starts_with_bytes(bytes, "WEBP"sv, 8)) return "image/webp";
  // The sv suffix keeps the leading NUL; as a plain C string this signature would have length zero
  // and match everything.
  if (starts_with_bytes(bytes, "\0asm"sv)) return "application/wasm";
  if (starts_with_bytes(bytes, "wOFF"sv)) return "font/woff";
  if (starts_with_bytes(bytes, "wOF2"sv)) return "font/woff2";
  return {};
}

std::string_view type_by_extension(std::string_view path) {
  auto dot = path.rfind('.');
  // Takes what follows the last dot, so "a/b.min.js" gives "js". Without a dot the whole path is
  // compared. The comparison is case-sensitive.
  std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  struct Row {
    std::string_view ext, type;
  };
  static constexpr std::array<Row, 16> kTypes = {{
      {"css", "text/css"},        {"less", "text/css"},
      {"sass", "text/css"},       {"styl", "text/css"},
      {"csv", "text/csv"},        {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},  {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},       {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},   {"txt", "text/plain"},
      {"bin", "application/octet-stream"},
  }};
  for (const auto& row : kTypes)
    if (row.ext == ext) return row.type;
  // A route without an extension, such as "settings", ends up here, which suits the page that is
  // served for it.
  return "text/html";
}

}  // namespace

void diagnose_to_stderr(std::string_view line) { std::cerr << line << '\n'; }

std::string request_path(std::string_view url) {
  std::string_view path = path_of(url);
  // The query and fragment are cut before decoding, so an escaped question mark stays part of the
  // name: "a%3Fb" becomes "a?b".
  path = path.substr(0, path.find_first_of("?#"));
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  if (decoded.starts_with('/')) decoded.erase(0, 1);
  return decoded.empty() ? std::string(kIndex) : decoded;
}

std::string_view content_type_for(std::string_view path, std::span<const std::uint8_t> bytes) {
  // SVG is text without a signature in the table, so its extension decides. For other files the
  // bytes outrank the name: a PNG called "logo.ico" is sent as image/png.
  if (path.ends_with(".svg")) return "image/svg+xml";
  if (auto type = type_by_signature(bytes); !type.empty()) return type;
  return type_by_extension(path);
}

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The position of `needle` (lower-case ASCII) in `text` from `from`, in
// any letter case.
std::size_t find_ignoring_case(std::string_view text, std::string_view needle, std::size_t from) {
  // Only `text` is lowered, so a needle with capitals would never match. A start too near or past
  // the end gives npos.
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && ascii_lower(text[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

bool has_src_attribute(std::string_view tag) {
  for (std::size_t at = find_ignoring_case(tag, "src", 0); at != std::string_view::npos;
       at = find_ignoring_case(tag, "src", at + 1)) {
    const char before = at == 0 ? ' ' : tag[at - 1];
    std::size_t after = at + 3;
    while (after < tag.size() && (tag[after] == ' ' || tag[after] == '\t' || tag[after] == '\n')) ++after;
    // Demanding white space before and "=" after rules out "data-src" and "srcset"; the search
    // then goes on from the next character.
    if ((before == ' ' || before == '\t' || before == '\n') && after < tag.size() && tag[after] == '=') return true;
  }
  return false;
}

std::string sha256_source(std::string_view text) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
  // Base64 of 32 bytes takes 4 * 11 = 44 characters, plus one for the NUL that EVP_EncodeBlock
  // writes. The returned length leaves that NUL out.
  std::array<unsigned char, 4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1> encoded{};
  const int length = EVP_EncodeBlock(encoded.data(), digest.data(), static_cast<int>(digest.size()));
  return "'sha256-" + std::string(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(length)) + "'";
}

}  // namespace

// Hashes the exact text between the tags, white space included, because the browser hashes the
// same text. In "<script>a()</script>" the tag ends at 7 and the closing tag starts at 11, so
// "a()" is hashed and the search resumes at 19.
std::vector<std::string> inline_script_hashes(std::string_view html) {
  std::vector<std::string> hashes;
  std::size_t at = 0;
  while ((at = find_ignoring_case(html, "<script", at)) != std::string_view::npos) {
    const std::size_t tag_end = html.find('>', at);
    // An unfinished tag, or a script that is never closed, ends the scan and keeps the hashes
    // found so far.
    if (tag_end == std::string_view::npos) break;
    const std::size_t close = find_ignoring_case(html, "</script", tag_end + 1);
    if (close == std::string_view::npos) break;
    // The 7 is the length of "<script", leaving just the attributes to search. A script with a src
    // loads from its URL, so its inline text needs no hash.
    if (!has_src_attribute(html.substr(at + 7, tag_end - at - 7))) {
      hashes.push_back(sha256_source(html.substr(tag_end + 1, close - tag_end - 1)));
    }
    at = close + 8;
  }
  return hashes;
}

std::string content_security_policy(std::span<const std::string> script_hashes,
                                    std::span<const std::string> frame_sources) {
  std::string scripts = "'self'";
  // The hashes arrive already quoted by sha256_source, so a space is all that separates them.
  for (const auto& hash : script_hashes) scripts += " " + hash;
  // blob: for the offline reader, which shows a saved page as a document of
  // its own (sandboxed, behind a stricter policy of its own).
  std::string frames = "blob:";
  for (const auto& source : frame_sources) frames += " " + source;
  return "default-src 'self'; script-src " + scripts +
         "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: http: https:; font-src 'self' data:; "
         "media-src 'self' data: blob:; connect-src 'self'; object-src 'none'; frame-src " +
         frames + "; base-uri 'none'";
}

std::expected<AssetResponse, std::string> serve_asset(std::string_view url, const AssetTable& table,
                                                      const AssetDiagnostics& diagnose,
                                                      std::span<const std::string> frame_sources) {
  const std::string path = request_path(url);
  // For "docs" the order is "/docs", "/docs.html", "/docs/index.html" and "/index.html". The first
  // hit wins.
  const std::array<std::string, 4> candidates = {"/" + path, "/" + path + ".html",
                                                 "/" + path + "/index.html", "/" + std::string(kIndex)};
  const Asset* asset = nullptr;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    asset = table.find(candidates[i]);
    if (asset) break;
    std::string line = "[assets] " + candidates[i] + " not found";
    if (i + 1 < candidates.size()) line += ", trying " + candidates[i + 1];
    // `diagnose` may be empty. A miss is reported to it even when a later candidate is found.
    if (diagnose) diagnose(line);
    // Reached only when the index page itself is absent, so after the loop `asset` is not null.
    if (i + 1 == candidates.size()) return std::unexpected(line);
  }
  auto body = decode_asset(*asset);
  if (!body) return std::unexpected("[assets] " + body.error());

  AssetResponse response;
  // Uses the requested path, not the candidate that was found.
  response.content_type = std::string(content_type_for(path, *body));
  // A page's own inline scripts are allowed by their hashes, and nothing
  // else inline: a saved page or a mail body shown in a frame of the page
  // inherits this policy, so their scripts never run.
  std::vector<std::string> hashes;
  if (response.content_type == "text/html") {
    // Reads the body in place, so it has to come before the move into the response below.
    hashes = inline_script_hashes(std::string_view(reinterpret_cast<const char*>(body->data()), body->size()));
  }
  response.headers = {{"Content-Type", response.content_type},
                      {"Access-Control-Allow-Origin", std::string(kAppOrigin)},
                      {"Content-Security-Policy", content_security_policy(hashes, frame_sources)}};
  response.body = std::move(*body);
  return response;
}

}  // namespace app_lib::shell
