/*
 * Checks the asset table that is built into the program, not a fixture: its entries can be found
 * by path, decode to their recorded size and include the page that the root URL serves. Lookup and
 * decoding are separate steps, since find returns a pointer to an entry and decode_asset produces
 * its bytes or an error.
 */
#include "app_lib/shell/assets.h"

#include <gtest/gtest.h>

#include <set>

#include "app_lib/shell/asset_protocol.h"

namespace app_lib::shell {
namespace {

TEST(EmbeddedAssets, EveryEntryIsFoundByItsPathAndDecodes) {
  const auto& table = embedded_assets();
  ASSERT_FALSE(table.entries.empty());
  std::set<std::string_view> paths;
  for (const auto& asset : table.entries) {
    EXPECT_TRUE(asset.path.starts_with("/")) << asset.path;
    // Compares addresses, so find must return this very entry. If two entries shared a path, one
    // of them would fail here.
    EXPECT_EQ(table.find(asset.path), &asset) << asset.path;
    auto bytes = decode_asset(asset);
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    EXPECT_EQ(bytes->size(), asset.decoded_size);
    paths.insert(asset.path);
  }
  EXPECT_EQ(paths.size(), table.entries.size());
  EXPECT_TRUE(paths.contains("/index.html"));
}

TEST(EmbeddedAssets, UnknownPathsAreAbsent) {
  const auto& table = embedded_assets();
  // Lookup is an exact byte match, with no case folding, trimming or default page. The last path
  // is given the length 12, the 11 characters of /index.html plus a NUL, which a plain literal
  // would lose.
  for (std::string_view path : std::initializer_list<std::string_view>{"", "/", "index.html", "/index.htm", "/index.html ", "/INDEX.HTML",
                                "/nope", "/assets/", std::string_view("/index.html\0", 12)})
    EXPECT_EQ(table.find(path), nullptr) << path;
}

TEST(EmbeddedAssets, EachDecodeIsAFreshBuffer) {
  const auto* page = embedded_assets().find("/index.html");
  ASSERT_NE(page, nullptr);
  auto first = decode_asset(*page), second = decode_asset(*page);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  // Equal content at different addresses: a caller may change or free one result without touching
  // another.
  EXPECT_NE(first->data(), second->data());
}

TEST(EmbeddedAssets, TheRootServesThePage) {
  auto response = serve_asset("qiro://localhost/", embedded_assets(), nullptr);
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->content_type, "text/html");
  std::string body(response->body.begin(), response->body.end());
  EXPECT_NE(body.find("<html"), std::string::npos);
}

TEST(EmbeddedAssets, ACorruptStreamFailsToDecode) {
  static const std::uint8_t garbage[] = {0xff, 0xff, 0xff, 0xff, 0x00};
  // A stream that cannot be decoded has to come back as an error value, not as a short or empty
  // buffer.
  Asset broken{"/broken", garbage, 10};
  EXPECT_FALSE(decode_asset(broken).has_value());
}

}  // namespace
}  // namespace app_lib::shell
