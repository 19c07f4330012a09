#include "app_lib/commands/release_feed.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace app_lib::commands::release_feed {
namespace {

TEST(ReleaseFeedTest, OnlyAStrictlyNewerSemanticVersionIsNewer) {
  struct Case {
    std::string candidate;
    std::optional<bool> newer;
  };
  const Case cases[] = {
      {"1.0.11", true},         {"1.1.0", true},          {"2.0.0", true},          {"1.0.10", false},
      {"1.0.9", false},         {"0.9.99", false},        {"1.0.10+build.7", false}, {"1.0.11-rc.1", true},
      {"1.0.10-rc.1", false},   {"1.0.100", true},        {"v1.0.11", std::nullopt}, {"1.0", std::nullopt},
      {"1.0.11.1", std::nullopt}, {"01.0.11", std::nullopt}, {"1.0.11-", std::nullopt}, {"1.0.11-01", std::nullopt},
      {"", std::nullopt},       {"1.0.x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.candidate);
    EXPECT_EQ(is_newer(c.candidate, "1.0.10"), c.newer);
  }
}

TEST(ReleaseFeedTest, PreReleasesRankBySemanticVersionPrecedence) {
  // Each is older than the next (the example order of semantic versioning).
  const std::string order[] = {"1.0.0-alpha",      "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                               "1.0.0-beta.2",     "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0"};
  for (std::size_t i = 1; i < std::size(order); ++i) {
    SCOPED_TRACE(order[i]);
    EXPECT_EQ(is_newer(order[i], order[i - 1]), true);
    EXPECT_EQ(is_newer(order[i - 1], order[i]), false);
  }
}

constexpr std::string_view kEntry = R"({"url":"https://dl.test/qiro-1.1.0.AppImage","signature":"c2ln"})";

std::string feed(std::string_view version, std::string_view platforms) {
  return R"({"version":")" + std::string(version) + R"(","notes":"fixes","platforms":)" + std::string(platforms) +
         "}";
}

TEST(ReleaseFeedTest, ADocumentOffersItsEntryForThisMachineWhenNewer) {
  const auto with_entry = feed("1.1.0", R"({"windows-x86_64":{},")" + std::string(kPlatform) + R"(":)" +
                                            std::string(kEntry) + "}");
  const auto offered = read_feed(with_entry, "1.0.10");
  ASSERT_TRUE(offered.has_value()) << offered.error();
  EXPECT_EQ(*offered,
            (Release{.version = "1.1.0", .url = "https://dl.test/qiro-1.1.0.AppImage", .signature = "c2ln"}));
}

TEST(ReleaseFeedTest, NoUpdateOrARefusedDocument) {
  const std::string ours = std::string(kPlatform);
  struct Case {
    std::string name;
    std::string document;
    std::string error;  // empty: reads, with no update
  };
  const Case cases[] = {
      {"same version", feed("1.0.10", "{\"" + ours + "\":" + std::string(kEntry) + "}"), ""},
      {"older version", feed("1.0.2", "{\"" + ours + "\":" + std::string(kEntry) + "}"), ""},
      {"no entry for this machine", feed("1.1.0", R"({"linux-riscv64":{"url":"u","signature":"s"}})"), ""},
      {"no platforms at all", feed("1.1.0", "{}"), ""},
      {"not JSON", "<html>", "invalid release feed: expected value at line 1 column 1"},
      {"an array", "[]", "invalid release feed: the document is no object"},
      {"version missing", R"({"platforms":{}})", "invalid release feed: \"version\" is no string"},
      {"version a number", R"({"version":2,"platforms":{}})", "invalid release feed: \"version\" is no string"},
      {"version no semantic version", feed("latest", "{}"), "invalid release feed: \"version\" is no semantic version"},
      {"platforms missing", R"({"version":"1.1.0"})", "invalid release feed: \"platforms\" is no object"},
      {"platforms a list", feed("1.1.0", "[]"), "invalid release feed: \"platforms\" is no object"},
      {"entry without a signature", feed("1.1.0", "{\"" + ours + R"(":{"url":"u"}})"),
       "invalid release feed: the entry of " + ours + " needs the strings \"url\" and \"signature\""},
      {"entry not an object", feed("1.1.0", "{\"" + ours + R"(":"u"})"),
       "invalid release feed: the entry of " + ours + " needs the strings \"url\" and \"signature\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = read_feed(c.document, "1.0.10");
    if (c.error.empty()) {
      ASSERT_TRUE(read.has_value()) << read.error();
      EXPECT_EQ(*read, std::nullopt);
    } else {
      EXPECT_EQ(read.error(), c.error);
    }
  }
}

}  // namespace
}  // namespace app_lib::commands::release_feed
