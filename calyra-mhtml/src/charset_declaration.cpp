#include "charset_declaration.h"

#include <cstring>
#include <vector>

#include "patterns.h"

namespace calyra_mhtml {
namespace {

// Replaces each span (in order, not overlapping) by with, within html's own
// buffer: the page is large and the declarations few.
void replace_spans(std::string& html, const std::vector<Span>& spans, std::string_view with) {
  std::size_t removed = 0;
  for (const auto& s : spans) removed += s.end - s.begin;
  const std::size_t old_size = html.size();
  const std::size_t new_size = old_size - removed + spans.size() * with.size();
  if (new_size > old_size) html.resize(new_size);
  char* data = html.data();
  if (new_size <= old_size) {
    // Left to right: every piece moves toward the front.
    std::size_t write = spans.front().begin;
    for (std::size_t i = 0; i < spans.size(); ++i) {
      with.copy(data + write, with.size());
      write += with.size();
      const std::size_t next = i + 1 < spans.size() ? spans[i + 1].begin : old_size;
      std::memmove(data + write, data + spans[i].end, next - spans[i].end);
      write += next - spans[i].end;
    }
  } else {
    // Right to left: every piece moves toward the back.
    std::size_t write = new_size;
    for (std::size_t i = spans.size(); i-- > 0;) {
      const std::size_t next = i + 1 < spans.size() ? spans[i + 1].begin : old_size;
      write -= next - spans[i].end;
      std::memmove(data + write, data + spans[i].end, next - spans[i].end);
      write -= with.size();
      with.copy(data + write, with.size());
    }
  }
  html.resize(new_size);
}

}  // namespace

std::string declare_utf8(std::string html) {
  static constexpr std::string_view kMeta = R"(<meta charset="utf-8">)";
  std::vector<Span> names;
  Matcher meta(patterns::meta_charset());
  for (auto m = meta.find(html, 0); m; m = meta.find(html, m->end())) {
    const std::size_t name_begin = m->end() - m->group(2)->size();
    names.push_back({name_begin, m->end()});
  }
  if (!names.empty()) {
    replace_spans(html, names, "utf-8");
    return html;
  }
  Matcher head(patterns::head_tag());
  const auto match = head.find(html, 0);
  html.insert(match ? match->end() : 0, kMeta);
  return html;
}

}  // namespace calyra_mhtml
