/*
 * Turns a request path into a file below one of two roots and wraps its bytes in an answer.
 * web_file picks the root, segments_of decodes and vets the path, and file_under resolves links
 * and confirms that the result is still inside the root. Both checks are needed: the first works
 * on the names alone, the second on what the file system makes of them. No result means that
 * nothing here serves the path.
 */
#include "web_files.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace devserver {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kReleases = "/releases/";

// The path's segments, decoded; none when one of them could step out of
// the root or name something other than one file name.
std::optional<std::vector<std::string>> segments_of(std::string_view path) {
  // Splits first and decodes each part afterwards, so an encoded slash cannot create a new
  // segment: "a%2Fb" decodes to one part containing a slash and is refused. "assets/app.js" gives
  // two segments, "a/" gives one, "a//b" is refused for its empty middle, and an empty path gives
  // an empty list.
  std::vector<std::string> out;
  while (!path.empty()) {
    const auto slash = path.find('/');
    // The false leaves "+" as it is, since it stands for a space only in form data and queries.
    const std::string part = httplib::detail::decode_url(std::string(path.substr(0, slash)), false);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty() && path.empty()) break;  // a trailing slash
    // The explicit length 3 keeps the NUL in the set of refused characters; without it the literal
    // would end before it.
    if (part.empty() || part == "." || part == ".." || part.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
      return std::nullopt;
    }
    out.push_back(part);
  }
  return out;
}

// The regular file at the segments under the root, when it stays under the
// root once links are followed.
std::optional<fs::path> file_under(const fs::path& root, const std::vector<std::string>& segments) {
  std::error_code ec;
  // The root is resolved as well, so that both sides of the comparison below are free of links.
  // canonical fails for a path that does not exist, which is how missing files end up as none.
  const fs::path base = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  fs::path file = base;
  for (const std::string& part : segments) file /= part;
  const fs::path real = fs::canonical(file, ec);
  if (ec || !fs::is_regular_file(real, ec)) return std::nullopt;
  // Compares whole path components, not characters: with the root /srv/web, a link leading to
  // /srv/web2/x differs at the second name and is refused, though the text begins alike.
  const auto [end, _] = std::ranges::mismatch(base, real);
  if (end != base.end()) return std::nullopt;
  return real;
}

std::optional<std::string> read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// The file can still vanish or be unreadable after file_under found it, and then the answer is a
// 404. The nosniff header makes browsers keep to the declared type.
Answer file_answer(const fs::path& file) {
  auto bytes = read_all(file);
  if (!bytes) return error_answer(404, "not found");
  Answer a(200, std::move(*bytes), content_type_of(file));
  a.headers.emplace_back("X-Content-Type-Options", "nosniff");
  return a;
}

}  // namespace

std::optional<fs::path> served_file(const fs::path& root, std::string_view raw_relative) {
  const auto segments = segments_of(raw_relative);
  // An empty path would name the root itself, which is not a file.
  if (!segments || segments->empty()) return std::nullopt;
  return file_under(root, *segments);
}

std::string content_type_of(const fs::path& file) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".wasm", "application/wasm"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".webmanifest", "application/manifest+json"},
      {".zip", "application/zip"},
      {".gz", "application/gzip"},
  }};
  // Only the last ending counts, and case matters: "app.tar.gz" is looked up as ".gz", while
  // "A.PNG" falls through to the generic binary type.
  const std::string ext = file.extension().string();
  for (const auto& [ending, type] : kTypes) {
    if (ext == ending) return std::string(type);
  }
  return "application/octet-stream";
}

// API and dev paths are turned away first, so the fallback to the interface's page cannot answer
// for them. Release paths come next and end in their own branch: a missing release gives none, not
// the page.
std::optional<Answer> web_file(const WebRoots& roots, const std::string& raw_path) {
  if (raw_path.starts_with("/api/") || raw_path == "/api" || raw_path.starts_with("/_dev/")) return std::nullopt;
  if (raw_path.starts_with(kReleases)) {
    if (roots.releases.empty()) return std::nullopt;
    const auto file = served_file(roots.releases, std::string_view(raw_path).substr(kReleases.size()));
    if (!file) return std::nullopt;
    return file_answer(*file);
  }
  if (roots.web.empty() || !raw_path.starts_with("/")) return std::nullopt;
  const auto segments = segments_of(std::string_view(raw_path).substr(1));
  if (!segments) return std::nullopt;
  // "/" has no segments and goes straight to the index page.
  if (!segments->empty()) {
    if (const auto file = file_under(roots.web, *segments)) return file_answer(*file);
    // A missing asset stays missing; any other path is one of the
    // interface's own routes, which its page resolves.
    if (segments->back().find('.') != std::string::npos) return std::nullopt;
  }
  // So "/settings/profile" gets index.html when no such file exists, while a missing
  // "/assets/old.js" has already left with none because of its dot.
  const auto index = file_under(roots.web, {"index.html"});
  if (!index) return std::nullopt;
  Answer page = file_answer(*index);
  // Makes browsers check back before reusing the page, so a newly built interface is noticed.
  page.headers.emplace_back("Cache-Control", "no-cache");
  return page;
}

}  // namespace devserver
