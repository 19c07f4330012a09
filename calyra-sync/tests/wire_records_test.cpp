// Sync wire records: exact written texts and reading rules with their
// exact error texts.
#include <gtest/gtest.h>

#include <string>

#include "calyra_sync/pull.h"
#include "calyra_sync/push.h"
#include "calyra_sync/sync_operation.h"

using namespace calyra_sync;

namespace {

// One table row: an input body and the string its outcome helper must return. That string is
// either a rendering of the parsed record or an error text, so accepted and refused bodies share a
// table.
struct Case {
  std::string body;
  std::string expected;
};

// A well-formed operation object with the parts a case changes.
std::string op_text(std::string_view type = R"("task")", std::string_view operation = R"("create")",
                    std::string_view extra = "") {
  // The type and operation are pasted in as raw JSON, so callers supply the quotes themselves and
  // can also pass 7, null or an object. `extra` must start with its own comma. With the default
  // type and operation it begins at column 77, which the expected error columns depend on.
  return std::string(R"({"device_id":"d","entity_type":)") + std::string(type) +
         R"(,"entity_uuid":"u","operation":)" + std::string(operation) + std::string(extra) +
         R"(,"timestamp":"t"})";
}

std::string read_back(std::string_view body) {
  auto op = parse_operation(body);
  // Success is shown by writing the operation again, so a match checks both the reading and the
  // member order of the output.
  return op ? to_json(*op) : op.error().display();
}

TEST(SyncOperationRecord, ReadsBothFormsAndWritesFieldOrder) {
  // Several inputs must come out as this same text, among them the object with explicit nulls and
  // the eight-element array with nulls.
  const std::string base = op_text();
  // The columns follow from op_text: the entity type value starts at column 32 and, after "task",
  // the operation value at 69. A refused variant is reported at its closing quote, so "move" gives
  // 74 and "Create" 76, while a bare 1 is refused on its first character, 69. A repeated key fails
  // at the end of the second key, column 88, and a missing field at the closing brace. If several
  // fields are missing, the first in table order is named. "Device_id" counts as another key, so
  // device_id is then missing.
  const Case cases[] = {
      {base, base},
      {R"({"timestamp":"t","operation":"update","value":{"b":1,"a":{"d":[2],"c":"x"}},"field":"title",)"
       R"("entity_uuid":"u","entity_type":"note_page","device_id":"d","seq":42})",
       R"({"seq":42,"device_id":"d","entity_type":"note_page","entity_uuid":"u","operation":"update",)"
       R"("field":"title","value":{"a":{"c":"x","d":[2]},"b":1},"timestamp":"t"})"},
      // null reads exactly as absent
      {op_text(R"("task")", R"("create")", R"(,"seq":null,"field":null,"value":null)"), base},
      // the value is carried in place; a string of JSON stays a string
      {op_text(R"("task")", R"("update")", R"(,"value":"{\"a\":1}")"),
       op_text(R"("task")", R"("update")", R"(,"value":"{\"a\":1}")")},
      {op_text(R"("task")", R"("update")", R"(,"value":[1,-2,2.5,true,null,"é\n"])"),
       op_text(R"("task")", R"("update")", R"(,"value":[1,-2,2.5,true,null,"é\n"])")},
      // kinds this build does not know read as unknown, never fail
      {op_text(R"("Task")"), op_text(R"("unknown")")},
      {op_text(R"("unknown")"), op_text(R"("unknown")")},
      {op_text(R"("gadget")"), op_text(R"("unknown")")},
      {op_text(R"({"vault_blob":null})", R"({"delete":null})"), op_text(R"("vault_blob")", R"("delete")")},
      {op_text(R"({"Gadget":null})"), op_text(R"("unknown")")},
      // the array form: all eight elements
      {R"([5,"d","email_draft","u","update","subject","hi","t"])",
       R"({"seq":5,"device_id":"d","entity_type":"email_draft","entity_uuid":"u","operation":"update",)"
       R"("field":"subject","value":"hi","timestamp":"t"})"},
      {R"([null,"d","task","u","create",null,null,"t"])", base},
      {R"([null,"d","task","u","create",null,null])",
       "invalid length 7, expected struct SyncOperation with 8 elements at line 1 column 40"},
      {R"([null,"d","task","u","create",null,null,"t",1])", "trailing characters at line 1 column 45"},
      // refusals
      {op_text(R"("task")", R"("move")"),
       "unknown variant `move`, expected one of `create`, `update`, `delete` at line 1 column 74"},
      {op_text(R"("task")", R"("Create")"),
       "unknown variant `Create`, expected one of `create`, `update`, `delete` at line 1 column 76"},
      {op_text(R"("task")", "1"), "expected value at line 1 column 69"},
      {op_text("7"), "expected value at line 1 column 32"},
      {op_text("null"), "expected value at line 1 column 32"},
      {op_text(R"({"task":1})"), "invalid type: integer `1`, expected unit at line 1 column 40"},
      {op_text(R"("task")", R"("create")", R"(,"seq":1.0)"),
       "invalid type: floating point `1.0`, expected i64 at line 1 column 86"},
      {op_text(R"("task")", R"("create")", R"(,"field":7)"),
       "invalid type: integer `7`, expected a string at line 1 column 86"},
      {op_text(R"("task")", R"("create")", R"(,"device_id":"e")"), "duplicate field `device_id` at line 1 column 88"},
      {R"({"device_id":"d","entity_type":"task","entity_uuid":"u","operation":"create"})",
       "missing field `timestamp` at line 1 column 77"},
      {R"({"entity_type":"task","operation":"create"})", "missing field `device_id` at line 1 column 43"},
      {R"({"Device_id":"d","entity_type":"task","entity_uuid":"u","operation":"create","timestamp":"t"})",
       "missing field `device_id` at line 1 column 93"},
      {R"("op")", "invalid type: string \"op\", expected struct SyncOperation at line 1 column 4"},
  };
  // EXPECT_EQ lets the later cases run after a mismatch, and the streamed body tells which case
  // failed.
  for (const auto& c : cases) EXPECT_EQ(read_back(c.body), c.expected) << c.body;
}

TEST(SyncOperationRecord, WritesOnlyPresentOptionals) {
  // nlohmann::json(nullptr) fills the optional with a JSON null, which must appear as
  // "value":null. The reset() calls below empty the optionals instead, and both keys must then
  // disappear.
  SyncOperation op{std::nullopt, "dev", EntityType::NoteDbRow, "u1", OpKind::Update, "data",
                   nlohmann::json(nullptr), "2024-01-02T03:04:05.678Z"};
  EXPECT_EQ(to_json(op),
            R"({"device_id":"dev","entity_type":"note_db_row","entity_uuid":"u1","operation":"update",)"
            R"("field":"data","value":null,"timestamp":"2024-01-02T03:04:05.678Z"})");
  op.value.reset();
  op.field.reset();
  op.device_id = "a\"b\\c\x01/é";
  EXPECT_EQ(to_json(op),
            R"({"device_id":"a\"b\\c\u0001/é","entity_type":"note_db_row","entity_uuid":"u1",)"
            R"("operation":"update","timestamp":"2024-01-02T03:04:05.678Z"})");
}

TEST(EntityTypeText, RoundTripsTheTable) {
  EXPECT_EQ(kEntityTypeTexts.size(), 28u);
  // Stops before the last entry, so i runs from 0 to 26. Index 27 is also what a failed lookup
  // returns, so finding "unknown" there would not show that the text was matched.
  for (std::size_t i = 0; i + 1 < kEntityTypeTexts.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(entity_type_from_text(kEntityTypeTexts[i])), i);
  }
  // The loop above compares only positions and would pass even if the enumerators stood in another
  // order than the texts. This line ties a named enumerator to its text.
  EXPECT_EQ(to_text(EntityType::EmailAttachment), "email_attachment");
  // Matching is case-sensitive for both tables; only the result of a miss differs, Unknown here
  // and no value for "Delete" below.
  EXPECT_EQ(entity_type_from_text("NOTE_PAGE"), EntityType::Unknown);
  EXPECT_EQ(op_kind_from_text("delete"), OpKind::Delete);
  EXPECT_EQ(op_kind_from_text("Delete"), std::nullopt);
  // Expects the #else branch of platform_name(), so this holds in builds that define neither
  // _WIN32 nor __APPLE__. The last request in this file depends on the same branch.
  EXPECT_EQ(platform_name(), "linux");
}

std::string push_outcome(std::string_view body) {
  auto r = parse_push_response(body);
  if (!r) return r.error().display();
  std::string s = "latest=" + std::to_string(r->latest_seq);
  for (const auto& x : r->rejected) s += " rejected[" + std::to_string(x.index) + "," + x.entity_uuid + "," + x.error + "]";
  // An empty optional prints "none" and not 0, so a count that was left out cannot pass for a real
  // zero.
  s += r->usage_bytes ? " usage=" + std::to_string(*r->usage_bytes) : " usage=none";
  s += r->quota_bytes ? " quota=" + std::to_string(*r->quota_bytes) : " quota=none";
  return s;
}

TEST(PushResponseRecord, ReadingRules) {
  // The first accepted cases show that null and absence are the same for the byte counts, that
  // unlisted members such as "note" are skipped, and that one list may mix object and array
  // entries. 18446744073709551615 is 2^64 - 1, the largest value a u64 holds. For "rejected",
  // absence gives an empty list but null is refused. A number written as a float is refused even
  // when it is whole: 1e3 is reported as 1000.0. Errors inside a list entry keep their position in
  // the whole body, such as column 57 for the missing "error".
  const Case cases[] = {
      {R"({"latest_seq":5})", "latest=5 usage=none quota=none"},
      {R"({"latest_seq":-5,"rejected":[{"index":3,"entity_uuid":"u","error":"bad"},[4,"v","worse"]],)"
       R"("usage_bytes":10,"quota_bytes":18446744073709551615,"note":{"x":null}})",
       "latest=-5 rejected[3,u,bad] rejected[4,v,worse] usage=10 quota=18446744073709551615"},
      {R"({"latest_seq":5,"usage_bytes":null,"quota_bytes":null})", "latest=5 usage=none quota=none"},
      {"[7]", "latest=7 usage=none quota=none"},
      {"[7,[],1,2]", "latest=7 usage=1 quota=2"},
      {R"({"latest_seq":5}   )", "latest=5 usage=none quota=none"},
      {R"({"latest_seq":5,"rejected":null})", "invalid type: null, expected a sequence at line 1 column 31"},
      {R"({"latest_seq":5,"rejected":{}})", "invalid type: map, expected a sequence at line 1 column 27"},
      {R"({"rejected":[]})", "missing field `latest_seq` at line 1 column 15"},
      {R"({"latest_seq":5,"latest_seq":6})", "duplicate field `latest_seq` at line 1 column 28"},
      {R"({"latest_seq":"5"})", "invalid type: string \"5\", expected i64 at line 1 column 17"},
      {R"({"latest_seq":5,"usage_bytes":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 32"},
      {R"({"latest_seq":5,"usage_bytes":1.5})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 33"},
      {R"({"latest_seq":5,"quota_bytes":1e3})",
       "invalid type: floating point `1000.0`, expected u64 at line 1 column 33"},
      {R"({"latest_seq":1,"rejected":[{"index":0,"entity_uuid":"u"}]})",
       "missing field `error` at line 1 column 57"},
      {R"({"latest_seq":1,"rejected":[{"index":-1,"entity_uuid":"u","error":"e"}]})",
       "invalid value: integer `-1`, expected u64 at line 1 column 39"},
      {R"({"latest_seq":1,"rejected":[[0,"u"]]})",
       "invalid length 2, expected struct RejectedOp with 3 elements at line 1 column 35"},
      {R"({"latest_seq":1,"rejected":[5]})",
       "invalid type: integer `5`, expected struct RejectedOp at line 1 column 29"},
      {"[]", "invalid length 0, expected struct PushResponse with 4 elements at line 1 column 2"},
      {"[7,[],1,2,3]", "trailing characters at line 1 column 11"},
      {"5", "invalid type: integer `5`, expected struct PushResponse at line 1 column 1"},
      {R"({"latest_seq":5}{})", "trailing characters at line 1 column 17"},
      {R"({"latest_seq":5} x)", "trailing characters at line 1 column 18"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"latest_seq":5)", "EOF while parsing an object at line 1 column 15"},
  };
  for (const auto& c : cases) EXPECT_EQ(push_outcome(c.body), c.expected) << c.body;
}

std::string pull_outcome(std::string_view body) {
  auto r = parse_pull_response(body);
  if (!r) return r.error().display();
  std::string s = "latest=" + std::to_string(r->latest_seq);
  // Shows just the type and kind of each operation, in list order; the remaining members are
  // checked by the SyncOperation cases above.
  for (const auto& op : r->operations) s += " " + std::string(to_text(op.entity_type)) + ":" + std::string(to_text(op.operation));
  s += r->usage_bytes ? " usage=" + std::to_string(*r->usage_bytes) : " usage=none";
  s += r->quota_bytes ? " quota=" + std::to_string(*r->quota_bytes) : " quota=none";
  return s;
}

TEST(PullResponseRecord, ReadingRules) {
  const std::string ok_op = op_text();
  const Case cases[] = {
      {R"({"operations":[],"latest_seq":3})", "latest=3 usage=none quota=none"},
      {R"({"operations":[)" + ok_op + "," + op_text(R"("Task")", R"("delete")") +
           R"(],"latest_seq":9,"usage_bytes":1,"quota_bytes":null,"extra":[{"x":1}]})",
       "latest=9 task:create unknown:delete usage=1 quota=none"},
      {"[[],3]", "latest=3 usage=none quota=none"},
      {"[[],3,5,6]", "latest=3 usage=5 quota=6"},
      {"[[]]", "invalid length 1, expected struct PullResponse with 4 elements at line 1 column 4"},
      {R"({"latest_seq":3})", "missing field `operations` at line 1 column 16"},
      {R"({"operations":[]})", "missing field `latest_seq` at line 1 column 17"},
      {R"({"operations":null,"latest_seq":3})", "invalid type: null, expected a sequence at line 1 column 18"},
      {R"({"operations":[)" + op_text(R"("task")", R"("merge")") + R"(],"latest_seq":3})",
       "unknown variant `merge`, expected one of `create`, `update`, `delete` at line 1 column 90"},
      {R"({"operations":[],"latest_seq":3,"usage_bytes":-1})",
       "invalid value: integer `-1`, expected u64 at line 1 column 48"},
      {R"({"operations":[],"latest_seq":3,"quota_bytes":2.5})",
       "invalid type: floating point `2.5`, expected u64 at line 1 column 49"},
      {R"({"operations":[],"latest_seq":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 49"},
      {R"({"operations":[],"latest_seq":3}{"operations":[],"latest_seq":4})", "trailing characters at line 1 column 33"},
      {"{\"operations\":[],\n\"latest_seq\":3,\n\"x\":[1,]}", "expected value at line 3 column 8"},
      {"[[],3,5,6,7]", "trailing characters at line 1 column 11"},
  };
  for (const auto& c : cases) EXPECT_EQ(pull_outcome(c.body), c.expected) << c.body;
}

TEST(PullResponseRecord, NestingBeyond127LevelsFails) {
  // The value already sits inside three levels: the response object, the operations array and the
  // operation object. With 124 arrays the depth is 3 + 124 = 127, the deepest accepted.
  std::string value = std::string(124, '[') + std::string(124, ']');
  std::string body = R"({"operations":[)" + op_text(R"("task")", R"("update")", ",\"value\":" + value) +
                     R"(],"latest_seq":1})";
  EXPECT_TRUE(parse_pull_response(body).has_value());
  std::string deeper = std::string(125, '[') + std::string(125, ']');
  body = R"({"operations":[)" + op_text(R"("task")", R"("update")", ",\"value\":" + deeper) +
         R"(],"latest_seq":1})";
  // One more array makes 128 levels. The value starts at column 101, so its 125th bracket, the one
  // refused, is at column 225.
  EXPECT_EQ(parse_pull_response(body).error().display(), "recursion limit exceeded at line 1 column 225");
  // The same depth under a member the record does not know.
  body = R"({"operations":[],"latest_seq":1,"x":)" + std::string(126, '[') + std::string(126, ']') + "}";
  // Only the response object encloses "x", so 126 arrays reach the same 127 levels. Skipped
  // members count towards the limit as well.
  EXPECT_TRUE(parse_pull_response(body).has_value());
  body = R"({"operations":[],"latest_seq":1,"x":)" + std::string(127, '[') + std::string(127, ']') + "}";
  // The brackets start at column 37, so the 127th, which opens level 128, is at column 163.
  EXPECT_EQ(parse_pull_response(body).error().display(), "recursion limit exceeded at line 1 column 163");
}

TEST(RequestRecords, WrittenCompactInFieldOrder) {
  PushRequest push{"dev", {}};
  // An empty batch must still write its array; the key is not dropped as an absent optional would
  // be.
  EXPECT_EQ(to_json(push), R"({"device_id":"dev","operations":[]})");
  SyncOperation op{std::nullopt, "dev", EntityType::Task, "u", OpKind::Delete, std::nullopt, std::nullopt, "t"};
  // The list holds copies, so changing the second entry below leaves the first a delete without a
  // value.
  push.operations = {op, op};
  push.operations[1].operation = OpKind::Create;
  // The keys are given as title, id but expected as id, title, because nlohmann::json keeps object
  // members sorted by key. Member order inside a value therefore need not survive a round trip.
  push.operations[1].value = nlohmann::json::parse(R"({"title":"x","id":"u"})");
  EXPECT_EQ(to_json(push),
            R"({"device_id":"dev","operations":[{"device_id":"dev","entity_type":"task","entity_uuid":"u",)"
            R"("operation":"delete","timestamp":"t"},{"device_id":"dev","entity_type":"task","entity_uuid":"u",)"
            R"("operation":"create","value":{"id":"u","title":"x"},"timestamp":"t"}]})");

  // The three empty optionals leave no keys behind, while last_seq is a plain signed number that
  // is written even when negative.
  PullRequest pull{"dev", -1, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(to_json(pull), R"({"device_id":"dev","last_seq":-1})");
  pull = {"dev", 120, "1.0.10", std::string(platform_name()), "host"};
  EXPECT_EQ(to_json(pull),
            R"({"device_id":"dev","last_seq":120,"client_version":"1.0.10","platform":"linux","device_name":"host"})");
}

}  // namespace
