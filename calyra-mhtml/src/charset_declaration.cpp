#include "charset_declaration.h"

#include <vector>

#include "patterns.h"

namespace calyra_mhtml {
namespace {

// Replaces each span (in order, not overlapping) by with, in one forward
// pass into a fresh buffer: the names may grow and shrink in any mix, and an
// in-place edit that moves every piece one way overwrites bytes before it
// moves them as soon as two spans move in opposite directions.
std::string replace_spans(const std::string& html, const std::vector<Span>& spans, std::string_view with) {
  std::size_t removed = 0;
  for (const auto& s : spans) removed += s.end - s.begin;
  std::string out;
  out.reserve(html.size() - removed + spans.size() * with.size());
  std::size_t read = 0;
  for (const auto& s : spans) {
    out.append(html, read, s.begin - read);
    out.append(with);
    read = s.end;
  }
  out.append(html, read, std::string::npos);
  return out;
}

}  // namespace

std::expected<std::string, MhtmlError> declare_utf8(std::string html) {
  static constexpr std::string_view kMeta = R"(<meta charset="utf-8">)";
  std::vector<Span> names;
  Matcher meta(patterns::meta_charset());
  for (Found m = meta.find(html, 0);; m = meta.find(html, (*m)->end())) {
    if (!m) return std::unexpected(m.error());
    if (!*m) break;
    const std::size_t name_end = (*m)->end();
    names.push_back({name_end - (*m)->group(2)->size(), name_end});
  }
  if (!names.empty()) {
    return replace_spans(html, names, "utf-8");
  }
  Matcher head(patterns::head_tag());
  const Found match = head.find(html, 0);
  if (!match) return std::unexpected(match.error());
  html.insert(*match ? (*match)->end() : 0, kMeta);
  return html;
}

}  // namespace calyra_mhtml
