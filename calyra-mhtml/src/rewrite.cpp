#include "calyra_mhtml/rewrite.h"

#include "patterns.h"
#include "utf8.h"

namespace calyra_mhtml {
namespace {

using Done = std::expected<void, MhtmlError>;

// The first of the groups that took part in the match, else an empty text.
std::string_view first_group(const Match& m, std::initializer_list<int> groups) {
  for (int g : groups)
    if (const auto v = m.group(g)) return *v;
  return {};
}

// An attribute value with the quote it was written in: the double-quoted
// group when it took part, else the single-quoted one.
struct QuotedValue {
  char quote;
  std::string_view value;
};

QuotedValue quoted_value(const Match& m, int double_group, int single_group) {
  if (const auto v = m.group(double_group)) return {'"', *v};
  return {'\'', m.group(single_group).value_or(std::string_view())};
}

void lend_uri(Replacement& out, const DataUriCache::Entry& uri) { out.append(uri.head).lend_base64(uri.base64()); }

// Appends the reference's data: URI wrapped in prefix and suffix, or the
// match as it stood when the reference names no part.
Done append_resolved(Replacement& out, const Match& m, std::string_view reference, const Resolver& resolve,
                     std::string_view prefix, std::string_view suffix) {
  auto uri = resolve(reference);
  if (!uri) return std::unexpected(uri.error());
  if (!*uri) {
    out.keep(m);
    return {};
  }
  out.append(prefix);
  lend_uri(out, **uri);
  out.append(suffix);
  return {};
}

Done append_css(Replacement& out, std::string_view css, const Resolver& resolve) {
  auto rewritten = rewrite_css(css, resolve);
  if (!rewritten) return std::unexpected(rewritten.error());
  out.take(std::move(*rewritten));
  return {};
}

// An unresolved candidate keeps its text as it stood (trimmed only), white
// space before its descriptor included.
Done append_srcset_candidate(Replacement& out, std::string_view candidate, const Resolver& resolve) {
  const std::string_view trimmed = utf8::trim(candidate);
  std::size_t split = 0;
  std::size_t space = 0;
  while (split < trimmed.size() && (space = utf8::white_space_at(trimmed, split)) == 0) ++split;
  const std::string_view url = trimmed.substr(0, split);
  auto uri = resolve(url);
  if (!uri) return std::unexpected(uri.error());
  if (!*uri) {
    out.append(trimmed);
  } else {
    lend_uri(out, **uri);
    if (split < trimmed.size()) out.append(" ").append(utf8::trim(trimmed.substr(split + space)));
  }
  return {};
}

Done append_srcset(Replacement& out, std::string_view value, const Resolver& resolve) {
  for (std::size_t start = 0;;) {
    const auto comma = value.find(',', start);
    const auto candidate = value.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (auto done = append_srcset_candidate(out, candidate, resolve); !done) return done;
    if (comma == std::string_view::npos) return {};
    out.append(", ");
    start = comma + 1;
  }
}

// url() references, then @import rules, stepping over the runs.
std::expected<RunText, MhtmlError> rewrite_css_runs(RunText css, const Resolver& resolve) {
  const std::size_t limit = resolve.limit();
  const std::uint32_t steps = resolve.match_limit();
  auto urls = replace_each(patterns::css_url(), std::move(css), limit, steps, [&](const Match& m, Replacement& out) {
    return append_resolved(out, m, first_group(m, {1, 2, 3}), resolve, "url(\"", "\")");
  });
  if (!urls) return urls;
  return replace_each(patterns::css_import(), std::move(*urls), limit, steps, [&](const Match& m, Replacement& out) {
    return append_resolved(out, m, first_group(m, {1, 2}), resolve, "@import \"", "\"");
  });
}

std::expected<std::string, MhtmlError> text_of(std::expected<RunText, MhtmlError> rewritten) {
  if (!rewritten) return std::unexpected(rewritten.error());
  return std::move(*rewritten).take();
}

}  // namespace

std::expected<std::string, MhtmlError> rewrite_css(std::string_view css, const Resolver& resolve) {
  return text_of(rewrite_css_runs({{}, {}, css}, resolve));
}

// Each pass reads the output of the one before, stepping over the data: URIs
// the earlier passes put in.
std::expected<std::string, MhtmlError> rewrite_html(std::string_view html, const Resolver& resolve) {
  const std::size_t limit = resolve.limit();
  const std::uint32_t steps = resolve.match_limit();
  RunText original{{}, {}, html};
  auto text = replace_each(patterns::style_block(), std::move(original), limit, steps, [&](const Match& m, Replacement& out) {
    out.append(*m.group(1));
    if (auto done = append_css(out, *m.group(2), resolve); !done) return done;
    out.append(*m.group(3));
    return Done{};
  });
  if (!text) return text_of(std::move(text));
  text = replace_each(patterns::style_attr(), std::move(*text), limit, steps, [&](const Match& m, Replacement& out) {
    const auto [quote, value] = quoted_value(m, 2, 3);
    out.append("style=").push_back(quote);
    if (auto done = append_css(out, value, resolve); !done) return done;
    out.push_back(quote);
    return Done{};
  });
  if (!text) return text_of(std::move(text));
  text = replace_each(patterns::srcset_attr(), std::move(*text), limit, steps, [&](const Match& m, Replacement& out) {
    const auto [quote, value] = quoted_value(m, 2, 3);
    out.append("srcset=").push_back(quote);
    if (auto done = append_srcset(out, value, resolve); !done) return done;
    out.push_back(quote);
    return Done{};
  });
  if (!text) return text_of(std::move(text));
  return text_of(replace_each(patterns::url_attr(), std::move(*text), limit, steps, [&](const Match& m, Replacement& out) {
    const auto [quote, value] = quoted_value(m, 3, 4);
    const std::string prefix = std::string(*m.group(1)) + "=" + quote;
    return append_resolved(out, m, value, resolve, prefix, std::string_view(&quote, 1));
  }));
}

}  // namespace calyra_mhtml
