#include "patterns.h"

namespace calyra_mhtml::patterns {
namespace {

// The longest names in bytes: caseless matching lets each "s" be the long s
// (two bytes in UTF-8); no other letter of the names has a partner outside
// ASCII.
constexpr std::size_t kStyle = 6;   // style
constexpr std::size_t kSrcset = 8;  // srcset
constexpr std::size_t kPoster = 7;  // poster (src and href are shorter)

}  // namespace

const Pattern& style_block() {
  static const Pattern open(R"re((?i)<style\b[^>]*>)re");
  static const Pattern close(R"re((?i)</style>)re");
  static const Pattern p(R"re((?is)(<style\b[^>]*>)(.*?)(</style>))re", LazyBlock{&open, &close});
  return p;
}

const Pattern& style_attr() {
  static const Pattern p(R"re((?i)\bstyle\s*=\s*("([^"]*)"|'([^']*)'))re", Anchor{'=', kStyle, "eE"});
  return p;
}

const Pattern& srcset_attr() {
  static const Pattern p(R"re((?i)\bsrcset\s*=\s*("([^"]*)"|'([^']*)'))re", Anchor{'=', kSrcset, "tT"});
  return p;
}

const Pattern& url_attr() {
  static const Pattern p(R"re((?i)\b(src|href|poster)\s*=\s*("([^"]*)"|'([^']*)'))re", Anchor{'=', kPoster, "cCfFrR"});
  return p;
}

const Pattern& css_url() {
  static const Pattern p(R"re((?i)\burl\(\s*(?:"([^"]*)"|'([^']*)'|([^'")\s]+))\s*\))re", Anchor{'(', 3, "lL"});
  return p;
}

const Pattern& css_import() {
  static const Pattern p(R"re((?i)@import\s+(?:"([^"]*)"|'([^']*)'))re");
  return p;
}

const Pattern& meta_charset() {
  static const Pattern p(R"re((?i)(<meta[^>]*charset\s*=\s*["']?)([A-Za-z0-9_.:\-]+))re");
  return p;
}

const Pattern& head_tag() {
  static const Pattern p(R"re((?i)<head[^>]*>)re");
  return p;
}

}  // namespace calyra_mhtml::patterns
