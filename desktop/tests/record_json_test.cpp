#include "app_lib/commands/record_json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace app_lib::commands {
namespace {

struct TagDto {
  std::string name;
  std::optional<std::string> color;
  static constexpr auto kJsonFields =
      std::tuple{json_field("name", &TagDto::name), json_field("color", &TagDto::color)};
};

struct ItemDto {
  std::int64_t id = 0;
  std::optional<std::int64_t> parent_id;
  bool done = false;
  double percent = 0;
  std::optional<double> weight;
  std::vector<TagDto> tags;
  std::optional<TagDto> primary;
  static constexpr auto kJsonFields =
      std::tuple{json_field("id", &ItemDto::id),           json_field("parentId", &ItemDto::parent_id),
                 json_field("done", &ItemDto::done),       json_field("percent", &ItemDto::percent),
                 json_field("weight", &ItemDto::weight),   json_field("tags", &ItemDto::tags),
                 json_field("primary", &ItemDto::primary)};
};

TEST(RecordJson, WritesEveryKeyInTableOrderWithNullForAbsent) {
  ItemDto absent;
  absent.id = 7;
  absent.percent = 0.5;
  EXPECT_EQ(to_json_text(absent),
            R"({"id":7,"parentId":null,"done":false,"percent":0.5,"weight":null,"tags":[],"primary":null})");

  ItemDto full;
  full.id = -1;
  full.parent_id = 3;
  full.done = true;
  full.percent = 100;
  full.weight = 2.25;
  full.tags = {{"a", std::nullopt}, {"b\"", "#fff"}};
  full.primary = TagDto{"p", "red"};
  EXPECT_EQ(to_json_text(full),
            R"({"id":-1,"parentId":3,"done":true,"percent":100.0,"weight":2.25,)"
            R"("tags":[{"name":"a","color":null},{"name":"b\"","color":"#fff"}],"primary":{"name":"p","color":"red"}})");
}

TEST(RecordJson, NonFiniteNumbersAreNull) {
  ItemDto item;
  item.id = 1;
  item.percent = std::numeric_limits<double>::quiet_NaN();
  item.weight = std::numeric_limits<double>::infinity();
  EXPECT_EQ(to_json_text(item),
            R"({"id":1,"parentId":null,"done":false,"percent":null,"weight":null,"tags":[],"primary":null})");
}

TEST(RecordJson, MapsAreKeyedByTheIdInDecimal) {
  std::map<std::int64_t, std::int64_t> counts = {{12, 3}, {-4, 0}, {9007199254740993, 1}};
  EXPECT_EQ(to_json_text(counts), R"({"-4":0,"12":3,"9007199254740993":1})");
}

TEST(RecordJson, ScalarsAndNothing) {
  EXPECT_EQ(to_json_text(std::monostate{}), "null");
  EXPECT_EQ(to_json_text(std::int64_t{42}), "42");
  EXPECT_EQ(to_json_text(std::string("uuid-1")), R"("uuid-1")");
  EXPECT_EQ(to_json_text(std::optional<std::string>()), "null");
  EXPECT_EQ(to_json_text(std::vector<std::string>{"x", "y"}), R"(["x","y"])");
}

TEST(RecordJson, CoreWriterNullForm) {
  calyra_core::json::Writer out;
  out.begin_object()
      .member_or_null("a", std::optional<std::string>())
      .member_or_null("b", std::optional<std::string>("t"))
      .member_or_null("c", std::optional<std::int64_t>(5))
      .member_or_null("d", std::optional<bool>())
      .member_or_null("e", std::optional<double>(std::numeric_limits<double>::infinity()))
      .end_object();
  EXPECT_EQ(out.text(), R"({"a":null,"b":"t","c":5,"d":null,"e":null})");
}

}  // namespace
}  // namespace app_lib::commands
