// Checks the URL parser against url_cases.tsv, whose expected results come
// from the reference implementation (see generate_url_cases.js).
#include "calyra_mhtml/url.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <string>
#include <vector>

#include "qiro_testing/built_locales.h"

namespace calyra_mhtml {
namespace {

// Runs parse_url over a table of tab-separated cases, then checks fragments and locale
// independence on single URLs. Each table row is split at its tabs first and its fields unescaped
// after, so that an escaped tab can stand inside a field. The result is compared in serialized
// form, or as "FAIL" where parsing gives nothing.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out.push_back(s[i]);
      continue;
    }
    // "\x41" gives "A" and skips both digits; a letter with no meaning of its own, or a second
    // backslash, stands for itself.
    const char c = s[++i];
    if (c == 't') out.push_back('\t');
    else if (c == 'n') out.push_back('\n');
    else if (c == 'r') out.push_back('\r');
    else if (c == 'x') out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16))), i += 2;
    else out.push_back(c);
  }
  return out;
}

struct Case {
  int line;
  std::string input, base, expected;
};

std::vector<Case> load_cases() {
  std::ifstream file(URL_CASES);
  std::vector<Case> cases;
  std::string line;
  // Skipped lines count too, so a failure names the line as an editor shows it.
  for (int n = 1; std::getline(file, line); ++n) {
    if (line.empty() || line[0] == '#') continue;
    const auto t1 = line.find('\t');
    const auto t2 = line.find('\t', t1 + 1);
    cases.push_back({n, unescape(line.substr(0, t1)), unescape(line.substr(t1 + 1, t2 - t1 - 1)),
                     unescape(line.substr(t2 + 1))});
  }
  return cases;
}

TEST(Url, MatchesTheReferenceImplementation) {
  const auto cases = load_cases();
  // A table that cannot be opened loads as no cases, and the loop would then pass without checking
  // anything.
  ASSERT_GT(cases.size(), 150u);
  for (const auto& c : cases) {
    std::optional<Url> base;
    // "-" marks a case without a base.
    if (c.base != "-") {
      base = parse_url(c.base);
      ASSERT_TRUE(base) << "base on line " << c.line;
    }
    const auto url = parse_url(c.input, base ? &*base : nullptr);
    const std::string got = url ? url->serialize(true) : "FAIL";
    EXPECT_EQ(got, c.expected) << "line " << c.line << ": " << c.input;
  }
}

TEST(Url, SerializationKeepsOrDropsTheFragment) {
  const auto url = parse_url("HTTP://Example.COM:80/a/./b/../c?x=1#Frag ment");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->serialize(), "http://example.com/a/c?x=1#Frag%20ment");
  EXPECT_EQ(url->serialize(true), "http://example.com/a/c?x=1");
}

TEST(Url, HostsMapAlikeUnderEveryLocale) {
  // The program runs under the user's locale, whose rules for the dotted and
  // dotless i are no part of a host's mapping. The expected form is the
  // reference implementation's.
  const qiro_testing::BuiltLocales locales({"tr_TR.UTF-8"});
  if (!locales.unavailable().empty()) GTEST_SKIP() << locales.unavailable();
  ASSERT_EQ(locales.failure(), "");
  // Copied, since a later setlocale call may overwrite the string it returned.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_TRUE(std::setlocale(LC_CTYPE, "tr_TR.UTF-8"));
  const auto url = parse_url("http://BİLGİ-Işık.com.tr/");
  // Restored ahead of the assertions, as a failing ASSERT leaves the function at once and later
  // tests would run under the Turkish locale.
  std::setlocale(LC_CTYPE, before.c_str());
  ASSERT_TRUE(url);
  EXPECT_EQ(url->serialize(), "http://xn--bilgi-ik-zkb37bi4mda.com.tr/");
}

}  // namespace
}  // namespace calyra_mhtml
