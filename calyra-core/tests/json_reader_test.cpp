// The strict reader's rules and exact error texts, on a small record and on
// free values.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "calyra_core/json/reader.h"
#include "calyra_core/json/writer.h"

namespace json = calyra_core::json;

namespace {

// The target of most cases here. The initial values matter, since a field absent from the input is
// never assigned and keeps them.
struct Probe {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::uint64_t> size;
  std::vector<std::string> tags;
};

// The order is part of the behaviour. It gives the index passed to the field callback, the
// positions of the array form and the order in which missing fields are reported, so a change here
// needs the same change in the switch of read_probe.
constexpr json::Field kProbeFields[] = {
    {"id", json::Need::Required},
    {"name", json::Need::Required},
    {"size", json::Need::Defaulted},
    {"tags", json::Need::Defaulted},
};

// Fields are stored in p while the text is still being read, so after an error p may be half
// filled. It is then dropped and the error alone is returned.
json::Result<Probe> read_probe(std::string_view body) {
  Probe p;
  auto r = json::parse(body, [&](json::Reader& in) {
    return in.read_struct({"Probe", kProbeFields}, [&](std::size_t i, json::Reader& in) -> json::Result<void> {
      switch (i) {
        // assign stores the value on success and passes an error on, which ends the whole read.
        case 0: return json::assign(p.id, in.read_i64());
        case 1: return json::assign(p.name, in.read_string());
        // This form also accepts null and leaves size empty, so {"id":1,"name":"a","size":null}
        // reads like a record without size.
        case 2: return json::assign_optional(p.size, in, [](json::Reader& r) { return r.read_u64(); });
        default:
          // tags may be left out, but a null is refused, because read_seq expects a sequence.
          // Strings are appended one by one in input order.
          return in.read_seq([&](json::Reader& r) -> json::Result<void> {
            auto s = r.read_string();
            if (!s) return std::unexpected(s.error());
            p.tags.push_back(*s);
            return {};
          });
      }
    });
  });
  if (!r) return std::unexpected(r.error());
  return p;
}

// Turns a result into one line that can be compared with the table, so success and failure share
// one check. The optional parts appear when present: id -7, name a, size 3 and tags x and y give
// "ok -7 a size=3 #x #y".
std::string outcome(const json::Result<Probe>& r) {
  if (!r) return r.error().display();
  std::string s = "ok " + std::to_string(r->id) + " " + r->name;
  if (r->size) s += " size=" + std::to_string(*r->size);
  for (const auto& t : r->tags) s += " #" + t;
  return s;
}

// A body is a C string and ends at its first NUL, so input containing a zero byte cannot go in
// such a table.
struct Case {
  const char* body;
  const char* expected;
};

// The texts are compared whole, so a change of wording or position in the reader breaks these
// cases. Unknown members are skipped but must still be valid JSON, and names are compared with
// case after their escapes are decoded.
TEST(JsonReader, RecordRulesAndTexts) {
  // Columns count from 1 and often name the last character read: in {"id":1,"id":2 the duplicate
  // is reported at column 12, the closing quote of the second key. Integers are tried as i64 or
  // u64 before becoming floating point. So 9223372036854775808 is an integer out of range for i64,
  // while -9223372036854775809 fits neither and is reported as a floating point value.
  const Case cases[] = {
      {R"({"id":1,"name":"a"})", "ok 1 a"},
      {R"({"name":"a","id":-7,"size":3,"tags":["x","y"]})", "ok -7 a size=3 #x #y"},
      {" \t\r\n{\"id\":1,\"name\":\"a\"}\n ", "ok 1 a"},
      {R"({"id":1,"name":"a","size":null})", "ok 1 a"},
      {R"({"x":[1,{"y":null},"s\n\u00e9",-2.5e3],"id":1,"name":"a","z":{}})", "ok 1 a"},
      {R"({"ID":5,"id":1,"name":"a"})", "ok 1 a"},
      {R"({"n\u0061me":"a","id":1})", "ok 1 a"},
      {R"([1,"a"])", "ok 1 a"},
      {R"([1,"a",null,["t"]])", "ok 1 a #t"},
      // required fields in field order; place is the closing brace
      {R"({"name":"a"})", "missing field `id` at line 1 column 12"},
      {R"({})", "missing field `id` at line 1 column 2"},
      {"{\n  \"id\": 1\n}", "missing field `name` at line 3 column 1"},
      {R"({"id":1,"id":2,"name":"a"})", "duplicate field `id` at line 1 column 12"},
      {R"({"id":1,"name":"a","tags":[],"tags":[]})", "duplicate field `tags` at line 1 column 35"},
      // types and ranges
      {R"({"id":"1","name":"a"})", "invalid type: string \"1\", expected i64 at line 1 column 9"},
      {R"({"id":1.5,"name":"a"})", "invalid type: floating point `1.5`, expected i64 at line 1 column 9"},
      {R"({"id":1e2,"name":"a"})", "invalid type: floating point `100.0`, expected i64 at line 1 column 9"},
      {R"({"id":-0,"name":"a"})", "invalid type: floating point `-0.0`, expected i64 at line 1 column 8"},
      {R"({"id":9223372036854775808,"name":"a"})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 25"},
      {R"({"id":-9223372036854775808,"name":"a"})", "ok -9223372036854775808 a"},
      {R"({"id":-9223372036854775809,"name":"a"})",
       "invalid type: floating point `-9223372036854776000.0`, expected i64 at line 1 column 26"},
      {R"({"id":null,"name":"a"})", "invalid type: null, expected i64 at line 1 column 10"},
      {R"({"id":true,"name":"a"})", "invalid type: boolean `true`, expected i64 at line 1 column 10"},
      {R"({"id":[1],"name":"a"})", "invalid type: sequence, expected i64 at line 1 column 6"},
      {R"({"id":{},"name":"a"})", "invalid type: map, expected i64 at line 1 column 6"},
      {R"({"id":1,"name":5})", "invalid type: integer `5`, expected a string at line 1 column 16"},
      {R"({"id":1,"name":"a","size":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 28"},
      {R"({"id":1,"name":"a","size":1.5})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 29"},
      {R"({"id":1,"name":"a","size":18446744073709551615})", "ok 1 a size=18446744073709551615"},
      {R"({"id":1,"name":"a","size":18446744073709551616})",
       "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 46"},
      {R"({"id":1,"name":"a","tags":null})", "invalid type: null, expected a sequence at line 1 column 30"},
      {R"({"id":1,"name":"a","tags":[1]})", "invalid type: integer `1`, expected a string at line 1 column 28"},
      {R"({"id":"a\"b\n","name":"a"})", "invalid type: string \"a\\\"b\\n\", expected i64 at line 1 column 14"},
      // the array form
      {R"([1])", "invalid length 1, expected struct Probe with 4 elements at line 1 column 3"},
      {R"([])", "invalid length 0, expected struct Probe with 4 elements at line 1 column 2"},
      {R"([1,"a",null,[],5])", "trailing characters at line 1 column 16"},
      {R"([1,"a",null,[],])", "trailing comma at line 1 column 16"},
      // other values at the record's place
      {"5", "invalid type: integer `5`, expected struct Probe at line 1 column 1"},
      {R"("x")", "invalid type: string \"x\", expected struct Probe at line 1 column 3"},
      {"null", "invalid type: null, expected struct Probe at line 1 column 4"},
      // syntax
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {R"({"id":1,"name":"a"} x)", "trailing characters at line 1 column 21"},
      {R"({"id":1,"name":"a"}{})", "trailing characters at line 1 column 20"},
      {R"({"id":1,)", "EOF while parsing a value at line 1 column 8"},
      {R"({"id":1)", "EOF while parsing an object at line 1 column 7"},
      {R"({"id":1 "name":"a"})", "expected `,` or `}` at line 1 column 9"},
      {R"({"id" 1})", "expected `:` at line 1 column 7"},
      {R"({"id":1,})", "trailing comma at line 1 column 9"},
      {R"({id:1})", "key must be a string at line 1 column 2"},
      {R"({"x":[1,],"id":1,"name":"a"})", "expected value at line 1 column 9"},
      {R"({"x":[1 2],"id":1})", "expected `,` or `]` at line 1 column 9"},
      {R"({"x":tru,"id":1})", "expected ident at line 1 column 9"},
      {R"({"x":"a)", "EOF while parsing a string at line 1 column 7"},
      {R"({"id":01})", "invalid number at line 1 column 8"},
      {R"({"id":1.})", "invalid number at line 1 column 9"},
      {R"({"id":-})", "invalid number at line 1 column 8"},
      {R"({"id":1e400})", "number out of range at line 1 column 11"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(read_probe(c.body)), c.expected) << c.body;
  }
}

// Parses and writes the value back, so a success case checks the reader and the writer together.
// The output is compact, with object keys in sorted order.
std::string value_outcome(std::string_view text) {
  auto v = json::parse_value(text);
  if (!v) return v.error().display();
  return json::to_compact(*v);
}

TEST(JsonReader, FreeValues) {
  // Unlike in a record, a repeated key is allowed and the last value wins. 18446744073709551616 is
  // one above the u64 range and becomes a double. A number too small for a double turns into zero
  // and keeps its sign, but 1e400 is refused. Input that stops early is reported as EOF, as for
  // "tru", whereas "trux" is a mismatch at its fourth character.
  const Case cases[] = {
      {R"({"b":1,"a":[true,false,null,-0,1.5e3,18446744073709551616,-3,"\u00e9\ud83d\ude00"]})",
       "{\"a\":[true,false,null,-0.0,1500.0,1.8446744073709552e19,-3,\"é😀\"],\"b\":1}"},
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {R"("a\/b\"\\\b\f\n\r\t\u0001")", R"("a/b\"\\\b\f\n\r\t\u0001")"},
      {"1e-400", "0.0"},
      {"-1e-400", "-0.0"},
      {"0.1", "0.1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {R"("\q")", "invalid escape at line 1 column 3"},
      {R"("\u12")", "EOF while parsing a string at line 1 column 6"},
      {R"("\u12g4")", "invalid escape at line 1 column 7"},
      {R"("\ud800")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\ud800\n")", "unexpected end of hex escape at line 1 column 9"},
      {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"x", "expected value at line 1 column 1"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{\"a\":1}\n\n  x", "trailing characters at line 3 column 3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_outcome(c.body), c.expected) << c.body;
  }
}

TEST(JsonReader, StringsRefuseEveryByteBelowTheSpace) {
  // U+001F is the last character a string must escape and the space the
  // first it may carry as it is; read and skipped strings draw the line alike
  // (a skipped one names the column before the byte).
  const auto refused = [](int column) {
    return "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
           std::to_string(column);
  };
  // The two ends of the refused range and the first accepted byte, so a limit that is off by one
  // fails here.
  for (const char byte : {'\x00', '\x1f', '\x20'}) {
    // Built with an explicit length, so the zero byte stays in the string; a C string would end
    // before it.
    const std::string b(1, byte);
    const bool space = byte == ' ';
    // Prints the byte as a number in failure messages, since two of the three are not printable.
    SCOPED_TRACE(static_cast<int>(byte));
    // The quote is column 1, a is column 2 and the byte under test is column 3.
    EXPECT_EQ(value_outcome("\"a" + b + "\""), space ? "\"a \"" : refused(3));
    EXPECT_EQ(outcome(read_probe(R"({"id":1,"name":"a)" + b + R"("})")), space ? "ok 1 a " : refused(18));
    // Here the string belongs to an unknown member. The byte is at column 8 and is reported at 7.
    EXPECT_EQ(outcome(read_probe(R"({"x":"a)" + b + R"(","id":1,"name":"a"})")), space ? "ok 1 a" : refused(7));
    // The same check for a key inside a skipped object: the byte is at column 9 and is reported at
    // 8.
    EXPECT_EQ(outcome(read_probe(R"({"x":{"a)" + b + R"(":1},"id":1,"name":"a"})")), space ? "ok 1 a" : refused(8));
  }
}

TEST(JsonReader, NestingLimitIs127Levels) {
  std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(json::parse_value(ok).has_value());
  std::string deep = std::string(128, '[') + std::string(128, ']');
  // The error is raised at the opening bracket that goes too deep, the 128th character, without
  // reading further.
  EXPECT_EQ(json::parse_value(deep).error().display(), "recursion limit exceeded at line 1 column 128");
  // The record itself counts as one level.
  static constexpr json::Field kData[] = {{"data", json::Need::Required}};
  // Reads one free value inside a record and drops it; what matters is whether the nesting was
  // accepted.
  auto read_data = [](std::string_view body) {
    return json::parse(body, [](json::Reader& in) {
      return in.read_struct({"Data", kData}, [](std::size_t, json::Reader& r) -> json::Result<void> {
        auto v = r.read_value();
        if (!v) return std::unexpected(v.error());
        return {};
      });
    });
  };
  // The object plus 126 arrays make exactly 127 levels, the deepest input allowed.
  EXPECT_TRUE(read_data(R"({"data":)" + std::string(126, '[') + std::string(126, ']') + "}"));
  // {"data": takes 8 columns, so the 127th bracket is at 8 + 127 = 135. The brackets are left
  // unclosed, which shows that the limit is reported before the end of the input is noticed.
  EXPECT_EQ(read_data(R"({"data":)" + std::string(127, '[')).error().display(),
            "recursion limit exceeded at line 1 column 135");
  // A skipped member counts as well: the limit is the document's.
  auto skipped = [](std::size_t depth) {
    return R"({"x":)" + std::string(depth, '[') + std::string(depth, ']') + R"(,"id":1,"name":"a"})";
  };
  // The prefix {"x": takes 5 columns, so with 127 brackets the error falls on column 5 + 127 =
  // 132.
  EXPECT_EQ(outcome(read_probe(skipped(126))), "ok 1 a");
  EXPECT_EQ(outcome(read_probe(skipped(127))), "recursion limit exceeded at line 1 column 132");
  // Far deeper input stops at the same bracket, so the depth handled while skipping stays bounded
  // whatever the input holds.
  EXPECT_EQ(outcome(read_probe(skipped(5000))), "recursion limit exceeded at line 1 column 132");
}

TEST(JsonReader, Variants) {
  // read_variant returns the position in this array, so the order decides the numbers expected
  // below.
  static constexpr std::array<std::string_view, 3> kOps = {"create", "update", "delete"};
  static constexpr std::array<std::string_view, 2> kKinds = {"task", "unknown"};
  auto op = [](std::string_view text) -> std::string {
    auto r = json::parse(text, [](json::Reader& in) { return in.read_variant(kOps); });
    return r ? std::to_string(*r) : r.error().display();
  };
  auto kind = [](std::string_view text) -> std::string {
    // The second argument is the index to return for a name that is not in the array; here it
    // points at "unknown". Without it, an unlisted name is an error.
    auto r = json::parse(text, [](json::Reader& in) { return in.read_variant(kKinds, 1); });
    return r ? std::to_string(*r) : r.error().display();
  };
  // A variant is either a plain string or an object with exactly one member whose value is null.
  // So {"delete":null} gives 2, while a payload of 5, a second member or an empty object is
  // refused.
  const Case ops[] = {
      {R"("create")", "0"},
      {R"({"delete":null})", "2"},
      {R"( { "update" : null } )", "1"},
      {R"("Create")", "unknown variant `Create`, expected one of `create`, `update`, `delete` at line 1 column 8"},
      {R"({"move":null})", "unknown variant `move`, expected one of `create`, `update`, `delete` at line 1 column 7"},
      {"5", "expected value at line 1 column 1"},
      {"null", "expected value at line 1 column 1"},
      {"[\"create\"]", "expected value at line 1 column 1"},
      {R"({"create":5})", "invalid type: integer `5`, expected unit at line 1 column 11"},
      {R"({"create":null,"x":1})", "expected value at line 1 column 14"},
      {R"({"create":null)", "EOF while parsing an object at line 1 column 14"},
      {R"({})", "expected value at line 1 column 2"},
      {R"({1:null})", "invalid type: integer `1`, expected variant identifier at line 1 column 2"},
  };
  for (const auto& c : ops) EXPECT_EQ(op(c.body), c.expected) << c.body;
  EXPECT_EQ(kind(R"("task")"), "0");
  EXPECT_EQ(kind(R"("Task")"), "1");
  EXPECT_EQ(kind(R"("unknown")"), "1");
  EXPECT_EQ(kind(R"({"whatever":null})"), "1");
  // The fallback covers unlisted names, not values of the wrong kind: a number is still an error.
  EXPECT_EQ(kind("1"), "expected value at line 1 column 1");
}

TEST(JsonReader, Descriptions) {
  // Error texts spell large values out in full, whereas format_double changes to an exponent at
  // 1e16.
  EXPECT_EQ(json::describe_float(1e20), "floating point `100000000000000000000.0`");
  EXPECT_EQ(json::describe_float(0.1), "floating point `0.1`");
  EXPECT_EQ(json::describe_string("a\tb\x7f"), "string \"a\\tb\\u{7f}\"");
  EXPECT_EQ(json::describe_string("é"), "string \"é\"");
}

TEST(JsonWriter, CompactText) {
  json::Writer w;
  // The writer places the commas itself, so the chain names just keys and values. An empty
  // optional drops the whole member, key included, and leaves no stray comma between "l" and "e".
  w.begin_object()
      .member("a", "x\"\\/\x01\x1f\x7f é")
      .key("n").integer(-5)
      .key("u").unsigned_integer(18446744073709551615ull)
      .key("l").begin_array().boolean(true).null().number(1.5).end_array()
      .member("skip", std::optional<std::string>{})
      .key("e").begin_object().end_object()
      .end_object();
  // Control characters below the space are escaped, but 7f is written as a raw byte, which differs
  // from describe_string. The unsigned number is the largest u64 and must not pass through a
  // signed type or a double.
  EXPECT_EQ(w.text(), "{\"a\":\"x\\\"\\\\/\\u0001\\u001f\x7f é\",\"n\":-5,\"u\":18446744073709551615,"
                      "\"l\":[true,null,1.5],\"e\":{}}");
  // A byte that is not valid UTF-8 is written as U+FFFD, the bytes EF BF BD, so output stays valid
  // text. The reader is stricter and refuses such a byte.
  EXPECT_EQ(json::to_compact(std::string("bad\xff")), "\"bad\xEF\xBF\xBD\"");
}

TEST(JsonWriter, ByteArraysAreDecimalIntegersInOrder) {
  std::vector<std::uint8_t> every;
  std::string expected = "[";
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end.
  for (int b = 0; b < 256; ++b) {
    every.push_back(static_cast<std::uint8_t>(b));
    expected += (b ? "," : "") + std::to_string(b);
  }
  json::Writer w;
  // Three arrays in a row check the commas between them, and the empty one must give [] rather
  // than nothing.
  w.begin_array().byte_array(every).byte_array({}).byte_array(std::vector<std::uint8_t>{255}).end_array();
  // expected already starts with the inner bracket, so the text begins with [[0,1,2 and the full
  // array is closed here.
  EXPECT_EQ(w.text(), "[" + expected + "],[],[255]]");
}

TEST(JsonWriter, ShortestNumbers) {
  // These pairs mark where the notation changes: 1e15 is still written out and 1e16 is not;
  // 0.00001 is written out and 1e-6 is not. Whole numbers keep ".0", so they read back as floating
  // point, and negative zero keeps its sign.
  const std::pair<double, const char*> cases[] = {
      {1.5, "1.5"}, {100.0, "100.0"}, {0.0, "0.0"}, {-0.0, "-0.0"}, {1e15, "1000000000000000.0"},
      {1e16, "1e16"}, {1.2e-7, "1.2e-7"}, {0.0001, "0.0001"}, {0.00001, "0.00001"}, {1e-6, "1e-6"},
      {123456789012345680000.0, "1.2345678901234568e20"}, {-2.5, "-2.5"}, {0.3, "0.3"},
  };
  for (auto [v, text] : cases) EXPECT_EQ(json::format_double(v), text) << v;
  // JSON has no notation for infinity, so null is written instead.
  EXPECT_EQ(json::to_compact(nlohmann::json(std::numeric_limits<double>::infinity())), "null");
}

}  // namespace

namespace {

// A record whose first field defaults: an array that lacks it still reads.
TEST(JsonReader, DefaultedLeadingField) {
  static constexpr json::Field kFields[] = {{"algo", json::Need::Defaulted},
                                            {"m_kib", json::Need::Required},
                                            {"t", json::Need::Required},
                                            {"p", json::Need::Required}};
  auto read = [](std::string_view body) -> std::string {
    // The default is set before parsing and stays in place when no algo is read.
    std::string algo = "argon2id";
    std::uint32_t n[3] = {};
    auto r = json::parse(body, [&](json::Reader& in) {
      return in.read_struct({"KdfParams", kFields}, [&](std::size_t i, json::Reader& r) {
        // Field 0 is the text and fields 1 to 3 are the numbers, so index i goes to n[i - 1]. A
        // field added to the table needs a larger array too.
        return i == 0 ? json::assign(algo, r.read_string()) : json::assign(n[i - 1], r.read_u32());
      });
    });
    if (!r) return r.error().display();
    return algo + " " + std::to_string(n[0]) + " " + std::to_string(n[1]) + " " + std::to_string(n[2]);
  };
  EXPECT_EQ(read(R"({"m_kib":19456,"t":2,"p":1})"), "argon2id 19456 2 1");
  EXPECT_EQ(read(R"(["x",1,2,3])"), "x 1 2 3");
  // The leading field defaults even when the array is empty, so the first one found lacking is
  // m_kib at index 1, and that index is the reported length. Probe starts with a required field
  // and reports 0 for the same input.
  EXPECT_EQ(read("[]"), "invalid length 1, expected struct KdfParams with 4 elements at line 1 column 2");
  // Here algo, m_kib and t are present and p, at index 3, is lacking, so the length is 3.
  EXPECT_EQ(read(R"(["a",1,2])"), "invalid length 3, expected struct KdfParams with 4 elements at line 1 column 9");
  EXPECT_EQ(read("{}"), "missing field `m_kib` at line 1 column 2");
  // 4294967296 is 2^32, one more than a u32 can hold. It must be refused, not cut down to 0.
  EXPECT_EQ(read(R"({"m_kib":4294967296,"t":1,"p":1})"),
            "invalid value: integer `4294967296`, expected u32 at line 1 column 19");
  EXPECT_EQ(read(R"({"m_kib":-1,"t":1,"p":1})"), "invalid value: integer `-1`, expected u32 at line 1 column 11");
}

}  // namespace
