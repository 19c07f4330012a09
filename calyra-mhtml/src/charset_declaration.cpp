#include "charset_declaration.h"

#include <cstdint>

#include "patterns.h"

namespace calyra_mhtml {

std::string declare_utf8(std::string html) {
  static constexpr std::string_view kMeta = R"(<meta charset="utf-8">)";
  bool declared = false;
  // Replacing names by "utf-8" is bounded by the final size check alone.
  auto replaced = replace_each(patterns::meta_charset(), std::move(html), SIZE_MAX,
                               [&](const Match& m, std::string& out) -> std::expected<void, MhtmlError> {
                                 declared = true;
                                 out.append(*m.group(1)).append("utf-8");
                                 return {};
                               });
  std::string text = std::move(*replaced);
  if (declared) return text;
  Matcher head(patterns::head_tag());
  const auto match = head.find(text, 0);
  text.insert(match ? match->end() : 0, kMeta);
  return text;
}

}  // namespace calyra_mhtml
