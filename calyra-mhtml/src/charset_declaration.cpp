#include "charset_declaration.h"

#include <cstring>
#include <vector>

#include "large_text.h"
#include "patterns.h"

namespace calyra_mhtml {
namespace {

// Replaces each span (in order, not overlapping) by with, in the text's own
// buffer: the page is tens of megabytes and fresh memory costs more than
// moving bytes already in hand. Each stretch between the spans moves by the
// change in length of the spans before it. Stretches that move left are
// moved first, from left to right, then those that move right, from right to
// left: a stretch's new place can only cover the old place of a stretch of
// its own direction that was already moved (names that grow and names that
// shrink may be mixed). The names are written last, into their final places.
void replace_spans(std::string& html, const std::vector<Span>& spans, std::string_view with) {
  struct Stretch {
    std::size_t from, to;  // in the text as it was
    std::ptrdiff_t shift;
  };
  std::vector<Stretch> stretches;
  stretches.reserve(spans.size());
  std::ptrdiff_t shift = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    shift += static_cast<std::ptrdiff_t>(with.size()) - static_cast<std::ptrdiff_t>(spans[i].end - spans[i].begin);
    const std::size_t to = i + 1 < spans.size() ? spans[i + 1].begin : html.size();
    stretches.push_back({spans[i].end, to, shift});
  }
  const std::size_t old_size = html.size();
  const std::size_t new_size = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(old_size) + shift);
  if (new_size > old_size) {
    reserve_for_writing(html, new_size);
    html.resize(new_size);
  }
  char* data = html.data();
  const auto move = [&](const Stretch& s) {
    if (s.shift != 0 && s.to > s.from) std::memmove(data + s.from + s.shift, data + s.from, s.to - s.from);
  };
  for (const auto& s : stretches)
    if (s.shift < 0) move(s);
  for (auto s = stretches.rbegin(); s != stretches.rend(); ++s)
    if (s->shift > 0) move(*s);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const std::ptrdiff_t before = i == 0 ? 0 : stretches[i - 1].shift;
    std::memcpy(data + spans[i].begin + before, with.data(), with.size());
  }
  if (new_size < old_size) html.resize(new_size);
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
    replace_spans(html, names, "utf-8");
    return html;
  }
  Matcher head(patterns::head_tag());
  const Found match = head.find(html, 0);
  if (!match) return std::unexpected(match.error());
  reserve_for_writing(html, html.size() + kMeta.size());
  html.insert(*match ? (*match)->end() : 0, kMeta);
  return html;
}

}  // namespace calyra_mhtml
