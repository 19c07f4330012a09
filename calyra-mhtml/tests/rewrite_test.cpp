#include "calyra_mhtml/rewrite.h"

#include <gtest/gtest.h>

#include <map>

namespace calyra_mhtml {
namespace {

// A small part table: an image, a style sheet and an HTML document at
// locations under http://e.com/, the image also under the Content-ID "img";
// a style sheet located at a cid: URL with no Content-ID (as a browser saves
// an inline style block); and a GIF located at "cid:both@y" beside an image
// whose Content-ID is "both@y".
class RewriteTest : public ::testing::Test {
 protected:
  RewriteTest() {
    parts_.push_back({"image/png", "http://e.com/a.png", "img", std::nullopt, std::string("\0\1\2", 3), PartKind::Other});
    parts_.push_back({"text/css", "http://e.com/s.css", std::nullopt, "b{}", std::nullopt, PartKind::Css});
    parts_.push_back({"text/html", "http://e.com/f.html?x=1&y=2", std::nullopt, "<p>", std::nullopt, PartKind::Html});
    parts_.push_back({"text/css", "cid:x@y", std::nullopt, "i{}", std::nullopt, PartKind::Css});
    parts_.push_back({"image/gif", "cid:both@y", std::nullopt, std::nullopt, "GIF", PartKind::Other});
    parts_.push_back({"image/png", "http://e.com/b.png", "both@y", std::nullopt, std::string("\0\1\2", 3), PartKind::Other});
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      by_location_.emplace(*parts_[i].location, i);
      if (parts_[i].content_id) by_content_id_.emplace(*parts_[i].content_id, i);
    }
  }

  ResolveContext context(std::optional<std::string> base = "http://e.com/page.html") {
    return {base ? parse_url(*base) : std::nullopt, parts_, by_location_, by_content_id_, {}, SIZE_MAX};
  }

  std::string html(std::string_view text) {
    const auto c = context();
    auto out = rewrite_html(text, Resolver(c));
    EXPECT_TRUE(out);
    return out.value_or("");
  }

  std::string css(std::string_view text) {
    const auto c = context();
    auto out = rewrite_css(text, Resolver(c));
    EXPECT_TRUE(out);
    return out.value_or("");
  }

  std::optional<std::string> resolve(std::string_view reference, std::optional<std::string> base = "http://e.com/page.html") {
    const auto c = context(base);
    return resolve_reference(reference, c).value();
  }

  std::vector<MhtmlPart> parts_;
  PartIndex by_location_;
  PartIndex by_content_id_;
};

constexpr const char* kImg = "data:image/png;base64,AAEC";
constexpr const char* kCss = "data:text/css;charset=utf-8;base64,Ynt9";
constexpr const char* kInlineCss = "data:text/css;charset=utf-8;base64,aXt9";  // "i{}"
constexpr const char* kGif = "data:image/gif;base64,R0lG";

TEST_F(RewriteTest, ResolvesByUrlOrContentId) {
  struct Case {
    const char* reference;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"http://e.com/a.png", kImg},
      {"../a.png", kImg},
      {"/a.png", kImg},
      {"  HTTP://E.COM:80/dir/../a.png#top \n", kImg},  // normalised, fragment dropped
      {"cid:img", kImg},
      {"cid:<img>", std::nullopt},   // stored ids carry no angle brackets
      {"CID:img", std::nullopt},     // not a cid: reference, and no such location
      {"cid: img", std::nullopt},    // the identifier is taken exactly as written
      {"cid:x@y", kInlineCss},       // no such Content-ID: found by its location
      {"cid:x@y#top", kInlineCss},   // ... as a URL, without the fragment
      {" cid:x@y ", kInlineCss},
      {"cid:both@y", kImg},          // a Content-ID wins over a location of the same text
      {"CID:both@y", kGif},          // not a cid: reference: by location alone
      {"cid:X@y", std::nullopt},     // neither side ignores case
      {"/f.html?x=1&amp;y=2", "data:text/html;charset=utf-8;base64,PHA+"},
      {"http://e.com/s.css", kCss},
      {"http://e.com/missing.png", std::nullopt},
      {"http://[bad/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve(c.reference), c.expected) << c.reference;
}

TEST_F(RewriteTest, EmptyReferenceNamesTheDocumentItself) {
  EXPECT_EQ(resolve("", "http://e.com/s.css"), kCss);
  EXPECT_EQ(resolve("#x", "http://e.com/s.css"), kCss);
  EXPECT_EQ(resolve("", std::nullopt), std::nullopt);
  EXPECT_EQ(resolve("a.png", std::nullopt), std::nullopt);
}

TEST_F(RewriteTest, RewrittenTextIsInlinedWhenThereIsOne) {
  auto c = context();
  const std::string rewritten = "i{}";
  c.rewritten = [&](std::size_t i) -> std::expected<const std::string*, MhtmlError> {
    return i == 1 ? &rewritten : nullptr;
  };
  EXPECT_EQ(resolve_reference("s.css", c).value(), "data:text/css;charset=utf-8;base64,aXt9");
  EXPECT_EQ(resolve_reference("a.png", c).value(), kImg);
}

TEST_F(RewriteTest, DataUriLongerThanTheLimitFails) {
  auto c = context();
  c.limit = std::string_view(kImg).size();
  EXPECT_EQ(resolve_reference("a.png", c).value(), kImg);
  c.limit -= 1;
  EXPECT_EQ(resolve_reference("a.png", c).error(), MhtmlError::too_large(c.limit + 1));
}

TEST_F(RewriteTest, UrlAttributes) {
  EXPECT_EQ(html(R"(<img SRC = 'a.png'>)"), std::string("<img SRC='") + kImg + "'>");
  EXPECT_EQ(html(R"(<img SRC = 'nope.png'>)"), R"(<img SRC = 'nope.png'>)");
  EXPECT_EQ(html(R"(<link href="s.css"><video poster="a.png">)"),
            std::string("<link href=\"") + kCss + "\"><video poster=\"" + kImg + "\">");
  // The name's part before a word boundary stays: data-src, xlink:href.
  EXPECT_EQ(html(R"(<i data-src="a.png" xlink:href='a.png'>)"),
            std::string("<i data-src=\"") + kImg + "\" xlink:href='" + kImg + "'>");
  EXPECT_EQ(html(R"(<img datasrc="a.png" src=a.png>)"), R"(<img datasrc="a.png" src=a.png>)");
}

// Names and white space in the forms the patterns allow besides plain ASCII
// (caseless matching takes the long s for an s; white space includes
// no-break and ideographic spaces, and may be longer than any name), and
// equals signs and parentheses that begin nothing, around the ones that do.
TEST_F(RewriteTest, AttributesAndUrlsWithUnicodeNamesAndWhiteSpace) {
  const std::string img = kImg;
  const std::string ideographic = "\xe3\x80\x80", no_break = "\xc2\xa0", long_s = "\xc5\xbf";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<img " + long_s + "rc" + ideographic + " \t " + ideographic + "= 'a.png'>", "<img " + long_s + "rc='" + img + "'>"},
      {"<video po" + long_s + "ter" + no_break + "=\"a.png\">", "<video po" + long_s + "ter=\"" + img + "\">"},
      {"<a title=\"x=y\" href" + std::string(40, ' ') + "=\"a.png\">", "<a title=\"x=y\" href=\"" + img + "\">"},
      {"<p " + long_s + "tyle" + no_break + "= 'b: url( a.png )'>", "<p style='b: url(\"" + img + "\")'>"},
      {"<img " + long_s + "rc" + long_s + "et =\"a.png 2x\">", "<img srcset=\"" + img + " 2x\">"},
      {"<p x=1 y=2 src=\"a.png\" z=3>", "<p x=1 y=2 src=\"" + img + "\" z=3>"},
      {"<p>(a) =b= <i style=\"(url(a.png))\">", "<p>(a) =b= <i style=\"(url(\"" + img + "\"))\">"},
      {"<p style='burl(a.png) URL(a.png)'>", "<p style='burl(a.png) url(\"" + img + "\")'>"},
      {"<p style=\"url (a.png)\">", "<p style=\"url (a.png)\">"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(html(in), out) << in;
}

TEST_F(RewriteTest, StyleAttributesAreAlwaysRewritten) {
  EXPECT_EQ(html(R"(<p STYLE = 'color: red'>)"), "<p style='color: red'>");
  EXPECT_EQ(html(R"x(<p style="background: url(a.png)">)x"),
            std::string("<p style=\"background: url(\"") + kImg + "\")\">");
}

TEST_F(RewriteTest, StyleBlocksAreRewrittenAsCss) {
  EXPECT_EQ(html("<STYLE media=x>\nb { background: url('a.png') }\n</style><style>@import 'nope.css';</style>"),
            std::string("<STYLE media=x>\nb { background: url(\"") + kImg +
                "\") }\n</style><style>@import 'nope.css';</style>");
}

// A block ends at the first closing tag after it, in any case (the long s
// for an s too); the sheet must be well-formed UTF-8 for the block to match,
// and a block that is not leaves the search to the next one.
TEST_F(RewriteTest, StyleBlocksEndAtTheFirstClosingTag) {
  const std::string img = kImg;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<style>url(a.png)</STYLE>url(a.png)</style>", "<style>url(\"" + img + "\")</STYLE>url(a.png)</style>"},
      {"<style>url(a.png)</\xc5\xbftyle>", "<style>url(\"" + img + "\")</\xc5\xbftyle>"},
      {"<style>\xc3\xa9 url(a.png)</style>", "<style>\xc3\xa9 url(\"" + img + "\")</style>"},
      {"<style>url(a.png)\xff</style><style x>url(a.png)</style>",
       "<style>url(a.png)\xff</style><style x>url(\"" + img + "\")</style>"},
      {"<style>url(a.png)", "<style>url(a.png)"},
      {"<stylex>url(a.png)</style>", "<stylex>url(a.png)</style>"},
      {"<style></style>", "<style></style>"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(html(in), out) << in;
}

TEST_F(RewriteTest, Srcset) {
  // Resolved candidates get one space before their descriptor; unresolved
  // ones keep their text as it stood.
  EXPECT_EQ(html(R"(<img srcset="a.png 1x,nope.png   2x">)"),
            std::string("<img srcset=\"") + kImg + " 1x, nope.png   2x\">");
  EXPECT_EQ(html(R"(<img SRCSET = 'a.png   480w , a.png'>)"),
            std::string("<img srcset='") + kImg + " 480w, " + kImg + "'>");
  EXPECT_EQ(html(R"(<img srcset="nope.png 1x,">)"), R"(<img srcset="nope.png 1x, ">)");
}

TEST_F(RewriteTest, CssUrls) {
  struct Case {
    const char* in;
    std::string out;
  };
  const Case cases[] = {
      {"a{b:url( a.png )}", std::string("a{b:url(\"") + kImg + "\")}"},
      {"a{b:URL(\"a.png\")}", std::string("a{b:url(\"") + kImg + "\")}"},
      {"a{b:url('nope.png')}", "a{b:url('nope.png')}"},
      {"a{b:url()}", "a{b:url()}"},
      {"@import \"s.css\" screen;", std::string("@import \"") + kCss + "\" screen;"},
      {"@import url(s.css) print;", std::string("@import url(\"") + kCss + "\") print;"},
      {"@import's.css';", "@import's.css';"},
      {"a{b:url(cid:x@y)}", std::string("a{b:url(\"") + kInlineCss + "\")}"},
      {"@import 'cid:x@y';", std::string("@import \"") + kInlineCss + "\";"},
  };
  for (const auto& c : cases) EXPECT_EQ(css(c.in), c.out) << c.in;
}

TEST_F(RewriteTest, TextsThatGrowPastTheLimitFail) {
  auto c = context();
  c.limit = 60;
  const Resolver resolver(c);
  EXPECT_TRUE(rewrite_html("<img src=a.png><img src='a.png'>", resolver));
  const auto failed = rewrite_html("<img src='a.png'><img src='a.png'>", resolver);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), MhtmlError::Kind::TooLarge);
  EXPECT_GT(failed.error().length(), 60u);
}

TEST_F(RewriteTest, TextsOfMegabytesAreSearchedToTheirEnd) {
  // The engine's default limit would end the search inside the big block or
  // the unterminated url( token, and every later reference would be left.
  const std::string filler(12 * 1024 * 1024, 'x');
  const std::string uri = std::string("url(\"") + kImg + "\")";
  struct Case {
    const char* name;
    std::string in, out;
  };
  const Case cases[] = {
      {"12 MB style block, then a small one",
       "<style>a{b:url(a.png)}" + filler + "c{d:url(a.png)}</style><style>e{f:url('a.png')}</style>",
       "<style>a{b:" + uri + "}" + filler + "c{d:" + uri + "}</style><style>e{f:" + uri + "}</style>"},
      {"12 MB url( token without its parenthesis",
       "<style>a{b:url(" + filler + " }c{d:url(a.png)}</style>",
       "<style>a{b:url(" + filler + " }c{d:" + uri + "}</style>"},
  };
  for (const auto& c : cases) EXPECT_TRUE(html(c.in) == c.out) << c.name;
}

TEST_F(RewriteTest, SearchTheEngineCannotFinishFailsTheRewrite) {
  auto c = context();
  c.match_limit = 100;
  const Resolver resolver(c);
  const std::string sheet(1000, 'x');
  // A block is searched by its closing tag, which takes a few steps; one
  // whose sheet is no well-formed UTF-8 is left to the lazy pattern, which
  // takes a step per byte.
  const auto block = rewrite_html("<style>" + sheet + "\xff</style><img src='a.png'>", resolver);
  ASSERT_FALSE(block);
  EXPECT_EQ(block.error(), MhtmlError::pattern_engine("match limit exceeded"));
  EXPECT_EQ(block.error().display(), "cannot convert the page: pattern engine error: match limit exceeded");
  const auto token = rewrite_css("a{b:url(" + sheet + " }c{d:url(a.png)}", resolver);
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().kind(), MhtmlError::Kind::PatternEngine);
  // The same limit is enough for short texts.
  EXPECT_EQ(rewrite_css("a{b:url(a.png)}", resolver), std::string("a{b:url(\"") + kImg + "\")}");
}

// A reference finds the part located where the URL parser puts it, and no
// part located at the text a plain join of base and reference would give
// when the parser gives another: references of every form a page holds
// (plain paths, dot segments, escapes, odd hosts, ports, other schemes)
// against bases of every kind.
TEST(Resolve, ReferencesFindThePartAtTheLocationTheUrlParserGives) {
  const std::vector<std::optional<std::string>> bases = {
      "http://e.com/dir/page.html?q#f", "https://u:p@e.com:8443/a/b/", "http://e.com", "file:///usr/share/doc/i.html",
      std::nullopt, "foo:opaque"};
  const std::vector<std::string> references = {
      "img/a.png", "/img/a.png", "a.png?x=1&amp;y=2", "a.png#frag", "./a.png", "../a.png", "img/../a.png",
      "img/./a.png", "%2e%2e/a.png", ".hidden/a.png", "a%20b.png", "a b.png", "a\"b.png", "a'b.png?q='x'",
      "A:b.png", "a_b:c.png", "c:/x.png", "//other.com/a.png", "?q", "#f", "", "HTTP://E.COM/A.png",
      "http://E.com/a.png", "http://e.com:80/a.png", "https://e.com:443/a", "http://e.com", "http://e.com?x",
      "http://e.com#x", "http://user@e.com/a", "http://1.2.3.4/a", "http://e.com.1/a", "http://0x7f.1/a",
      "http://e.com./a", "http://xn--nxasmq6b.com/a", "http://-e.com/a", "http://e..com/a", "http://\xc3\xa9.com/a",
      "https://e.com/a/./b/../c", "https://e.com//a", "https://e.com/a/%2E./b", "file:///usr/share/doc/a.html",
      "file:///C:/a", "file:///C|/a", "file:////x", "file://host/a", "file:///usr/%2e%2e/a", "file:///",
      "http://e.com/a\\b", "img\\a.png", "mailto:x@e.com", "data:text/plain,x", "foo:bar", "a\tb.png",
      "\xc3\xa9.png", "a`b{c}.png", "a^b|c.png", "http://e.com/a?b'c", "http://e.com/a?b c", "img/a.png?",
      "http:a.png", "https:/a.png", "http://e.com/a:b/c"};
  for (const auto& base_text : bases) {
    const std::optional<Url> base = base_text ? parse_url(*base_text) : std::nullopt;
    for (const auto& reference : references) {
      std::string written = reference;
      for (std::size_t at; (at = written.find("&amp;")) != std::string::npos;) written.replace(at, 5, "&");
      auto url = parse_url(written);
      if (!url && base) url = parse_url(written, &*base);
      // A plain join, which differs from the parser's answer wherever it
      // normalises something.
      const std::string naive = (base ? base->serialize(true) : "") + "/" + written;
      for (const bool at_parsed : {true, false}) {
        if (!at_parsed && url && url->serialize(true) == naive) continue;
        const std::string location = at_parsed ? (url ? url->serialize(true) : "none") : naive;
        std::vector<MhtmlPart> parts{{"image/png", location, std::nullopt, std::nullopt, "P", PartKind::Other}};
        const PartIndex by_location{{*parts[0].location, 0}};
        const PartIndex by_content_id;
        const ResolveContext context{base, parts, by_location, by_content_id, {}, SIZE_MAX};
        const bool found = resolve_reference(reference, context).value().has_value();
        EXPECT_EQ(found, at_parsed && url.has_value())
            << "reference \"" << reference << "\" against " << base_text.value_or("no base") << ", part at "
            << location;
      }
    }
  }
}

}  // namespace
}  // namespace calyra_mhtml
