// The name match, the readers' details, text payloads, crashes and the
// bodies this build has.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>

#include "app_lib/commands/updater.h"
#include "app_lib/surface/fatal_hook.h"
#include "app_lib/surface/invoke_handler.h"
#include "calyra_core/json/reader.h"
#include "support/surface_driver.h"
#include "surface/command_row.h"

namespace app_lib::surface::testing {
namespace {

class DispatchTest : public SurfaceTest {};

// Whether the arguments were read, whatever the body then answered.
bool arguments_read(const Answer& answer) { return answer.handled && !answer.error().starts_with("invalid args"); }

// The first name has 5 bytes and the second 35, the two ends of the lengths that can match.
// `is_async_command` is asked once for a name that runs on a worker and once for one that does
// not.
TEST_F(DispatchTest, TheShortestAndALongestNameAreRouted) {
  EXPECT_TRUE(is_command("login"));
  EXPECT_TRUE(is_command("list_saved_pages_completed_in_range"));
  EXPECT_TRUE(is_async_command("sync_now"));
  EXPECT_FALSE(is_async_command("add_task"));
}

TEST_F(DispatchTest, NamesThatAreNoCommandAreNotHandledAndNotAnswered) {
  using namespace std::string_literals;
  // The list mixes lengths with near misses of `add_task`: wrong case, a trailing space, one byte
  // fewer, one byte more. The two names with an inner NUL need the `s` suffix. As plain literals
  // they would be cut at the NUL, so "add_task\0" would become the real command `add_task` and be
  // handled.
  const std::string names[] = {
      "",
      "cli",
      std::string(36, 'a'),
      "list_saved_pages_completed_in_rangee",  // 36 bytes
      "abcdefg",                               // 7 bytes
      std::string(28, 'x'),
      std::string(32, 'x'),
      std::string(34, 'x'),
      "Add_task",
      "add_task ",
      "add_tas",
      "add_taskk",
      "add_task\0"s,
      "add\0task"s,
      "ADD_TASK",
      std::string(1000, 'l'),
      "\xff\xfe\xfd\xfc\xfb",
  };
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const auto answer = call(name);
    EXPECT_FALSE(answer.handled);
    // The driver stands for the shell, which rejects the call itself.
    EXPECT_EQ(answer.error(), "Command " + name + " not found");
  }
}

// A key set to null has to behave like a key left out. "no database open" is the body's own
// answer, so seeing it proves that every reader before the body succeeded.
TEST_F(DispatchTest, OptionalKeysMissingOrNullReachTheBodyAsNone) {
  EXPECT_EQ(call("add_task", {{"listId", 5}, {"title", "t"}}).error(), "no database open");
  EXPECT_EQ(call("add_task", {{"listId", 5}, {"title", "t"}, {"sectionId", nullptr}, {"dueDate", nullptr}}).error(),
            "no database open");
  // Only the reading of `limit` matters here, so the body may answer with any error that does not
  // begin with "invalid args".
  EXPECT_TRUE(arguments_read(call("list_online_messages", {{"accountUuid", "a"}, {"folderUuid", "f"}, {"limit", nullptr}})));
}

struct DetailCase {
  const char* what;
  std::string command;
  std::string payload;  // JSON text, read as the page's text would be
  std::string error;    // "" when the arguments read (the body then answers)
};


// Each row pairs a payload with the exact text its reader must answer. The wording separates two
// failures: "invalid type" for a value of the wrong kind, and "invalid value" for an integer of
// the right kind outside the range.
TEST_F(DispatchTest, ReadersGiveTheirExactDetails) {
  // Stays empty, so a case that carries it takes the `c.error.empty()` branch below, where only
  // the reading of the arguments is checked and not the body's answer.
  const std::string not_available;
  // The numbers sit on the limits. 9223372036854775807 is read as an i64 and 9223372036854775808
  // is refused; a byte may be 255 but not 256; a u32 may be 4294967295 but not 4294967296. 5.0 is
  // refused although its value is whole, because the reader goes by the kind of number. In the
  // missing key case the title is wrong as well, yet only `listId` is reported, since reading
  // stops at the first failure.
  const DetailCase cases[] = {
      {"i64 from a string", "add_task", R"({"listId":"5","title":"t"})",
       "invalid args `listId` for command `add_task`: invalid type: string \"5\", expected i64"},
      {"i64 from a fraction", "add_task", R"({"listId":5.0,"title":"t"})",
       "invalid args `listId` for command `add_task`: invalid type: floating point `5.0`, expected i64"},
      {"i64 above the maximum", "add_task", R"({"listId":18446744073709551615,"title":"t"})",
       "invalid args `listId` for command `add_task`: invalid value: integer `18446744073709551615`, expected i64"},
      {"i64 one above the maximum", "add_task", R"({"listId":9223372036854775808,"title":"t"})",
       "invalid args `listId` for command `add_task`: invalid value: integer `9223372036854775808`, expected i64"},
      {"i64 at the maximum", "add_task", R"({"listId":9223372036854775807,"title":"t"})", not_available},
      {"i64 at the minimum", "add_task", R"({"listId":-9223372036854775808,"title":"t"})", not_available},
      {"missing key, the title not read", "add_task", R"({"title":5})",
       "invalid args `listId` for command `add_task`: command add_task missing required key listId"},
      {"boolean from 1", "set_archived", R"({"taskId":1,"archived":1})",
       "invalid args `archived` for command `set_archived`: invalid type: integer `1`, expected a boolean"},
      {"string from an object", "add_note_db_field", R"({"tableUuid":"t","name":"n","fieldType":"f","config":{}})",
       "invalid args `config` for command `add_note_db_field`: invalid type: map, expected a string"},
      {"string element not a string", "create_vault", R"({"name":"n","password":"p","apps":["a",1]})",
       "invalid args `apps` for command `create_vault`: invalid type: integer `1`, expected a string"},
      {"optional array not an array", "update_vault_settings", R"({"uuid":"u","apps":true})",
       "invalid args `apps` for command `update_vault_settings`: invalid type: boolean `true`, expected a sequence"},
      {"bytes within range", "add_note_attachment", R"({"pageUuid":"p","mime":"m","filename":"f","data":[0,255]})",
       not_available},
      {"byte above 255", "add_note_attachment", R"({"pageUuid":"p","mime":"m","filename":"f","data":[0,256]})",
       "invalid args `data` for command `add_note_attachment`: invalid value: integer `256`, expected u8"},
      {"negative byte", "add_note_attachment", R"({"pageUuid":"p","mime":"m","filename":"f","data":[-1]})",
       "invalid args `data` for command `add_note_attachment`: invalid value: integer `-1`, expected u8"},
      {"fractional byte", "add_note_attachment", R"({"pageUuid":"p","mime":"m","filename":"f","data":[1.5]})",
       "invalid args `data` for command `add_note_attachment`: invalid type: floating point `1.5`, expected u8"},
      {"text byte", "add_note_attachment", R"({"pageUuid":"p","mime":"m","filename":"f","data":["a"]})",
       "invalid args `data` for command `add_note_attachment`: invalid type: string \"a\", expected u8"},
      {"u32 at its maximum", "list_online_messages", R"({"accountUuid":"a","folderUuid":"f","limit":4294967295})",
       not_available},
      {"u32 above", "list_online_messages", R"({"accountUuid":"a","folderUuid":"f","limit":4294967296})",
       "invalid args `limit` for command `list_online_messages`: invalid value: integer `4294967296`, expected u32"},
      {"u32 fraction", "list_online_messages", R"({"accountUuid":"a","folderUuid":"f","limit":1.5})",
       "invalid args `limit` for command `list_online_messages`: invalid type: floating point `1.5`, expected u32"},
      {"any value null", "report_error", R"({"report":null})", not_available},
      {"any value missing", "report_error", R"({})",
       "invalid args `report` for command `report_error`: command report_error missing required key report"},
      {"string quoted as described", "add_task", R"({"listId":"a\"b","title":"t"})",
       "invalid args `listId` for command `add_task`: invalid type: string \"a\\\"b\", expected i64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The payload goes in as text, so the spelling of each number passes through the parser as a
    // page's call would.
    const auto answer = call_text(c.command, c.payload);
    // A call refused for its arguments still counts as handled; only an unknown name does not. A
    // failure here ends the whole test, so later cases are not tried.
    ASSERT_TRUE(answer.handled);
    if (c.error.empty()) {
      EXPECT_TRUE(arguments_read(answer)) << answer.error();
    } else {
      EXPECT_EQ(answer.error(), c.error);
    }
  }
}

// The expected text comes from the parser itself, not from a literal, so rewording a parser
// message does not break this test. What is fixed is that dispatch passes the message on
// unchanged, without the "invalid args" frame.
TEST_F(DispatchTest, TextThatDoesNotParseIsRefusedWithTheReadersText) {
  // The fourth text has balanced brackets, 100000 levels deep, so what makes it fail is its depth
  // and not its syntax. The last one is a complete object with text after it.
  const std::string texts[] = {"{", "{\"listId\":}", "[1,2", std::string(100000, '[') + std::string(100000, ']'),
                               "{\"listId\":1} x"};
  for (const auto& text : texts) {
    // Shortened because one of the texts is 200000 characters long.
    SCOPED_TRACE(text.substr(0, 20));
    const auto expected = calyra_core::json::parse_value(text);
    // Each text must really fail to parse, otherwise there would be no error to compare with on
    // the next line.
    ASSERT_FALSE(expected);
    EXPECT_EQ(call_text("add_task", text).error(), expected.error().display());
  }
}

// 100000000000000000000 is above 18446744073709551615, the largest u64, so the parser keeps it as
// a floating point number. The reader then complains of the type, where the smaller
// 18446744073709551615 gives "invalid value". Only the start of the text is compared, which leaves
// the printed form of the number open.
TEST_F(DispatchTest, ANumberBeyondU64IsNoInteger) {
  const auto error = call_text("add_task", R"({"listId":100000000000000000000,"title":"t"})").error();
  EXPECT_TRUE(error.starts_with("invalid args `listId` for command `add_task`: invalid type: floating point"))
      << error;
}

// With no key to read, the payload is never parsed, so broken text and raw bytes do no harm.
// `list_lists` shows it from the other side: its error comes from the body and not from the
// parser.
TEST_F(DispatchTest, ACommandWithoutKeysNeverLooksAtThePayload) {
  EXPECT_TRUE(call_text("cli_module", "not json at all").ok);
  EXPECT_TRUE(call_raw("cli_module", {1, 2}).ok);
  EXPECT_EQ(call_text("list_lists", "{").error(), "no database open");
}

TEST_F(DispatchTest, BodiesOfThisBuildAnswer) {
  EXPECT_EQ(ok("cli_module"), nullptr);  // the test program names no module
  EXPECT_EQ(ok("storage_usage"), nullptr);  // no database open
  open_user_database();
  EXPECT_EQ(ok("storage_usage"), nullptr);  // never synced
  // Checks the routing only; what the sync answers is left open.
  EXPECT_EQ(call("sync_now").handled, true);
}

TEST_F(DispatchTest, TheUpdateRowsReachTheUpdater) {
  // An installation that its package manager updates: no feed is asked.
  state().updater.config.own_image = [] { return std::optional<std::filesystem::path>(); };
  EXPECT_EQ(ok("check_update"), nullptr);
  // Both rows must see the `own_image` replaced above through the same state: the check answers
  // null, and the install is refused with the updater's own constant.
  EXPECT_EQ(call("install_update").error(), commands::kPackageManagerUpdates);
}

// A test-only row whose body throws.
struct Boom {};
// `how` picks the outcome. 1 throws a standard exception with a message, 2 throws a type not
// derived from `std::exception`, which therefore has no `what()`, and any other value is returned
// as the result.
commands::CommandResult<std::int64_t> throwing_body(AppState&, std::int64_t how) {
  if (how == 1) throw std::runtime_error("index out of range");
  if (how == 2) throw Boom{};
  return how;
}
// Delegates to the synchronous body so that both kinds of row fail in the same ways and can share
// one test.
commands::CommandResult<std::int64_t> throwing_async_body(AppHandle&, AppState& state, std::int64_t how) {
  return throwing_body(state, how);
}
constexpr CommandRow kBoom = sync_row<&throwing_body>("boom_sync", i64("how"));
constexpr CommandRow kBoomAsync = async_row<&throwing_async_body>("boom_async", i64("how"));

// The hook is a plain function and cannot carry state, so what it saw is kept at namespace scope.
// An asynchronous row may report from a worker, hence the atomic and the mutex.
std::atomic<int> fatal_reports{0};
std::string last_fatal;
std::mutex fatal_mutex;
void record_fatal(std::string_view message, const std::source_location&) {
  std::lock_guard lock(fatal_mutex);
  ++fatal_reports;
  last_fatal = message;
}

class CrashTest : public SurfaceTest {
 protected:
  // The hook is global to the process. The previous one is kept and put back in the destructor, or
  // later tests would go on reporting to `record_fatal`.
  CrashTest() { previous_ = set_fatal_hook(&record_fatal); }
  ~CrashTest() override { set_fatal_hook(previous_); }

  // Runs the row directly and awaits its one answer.
  std::pair<bool, std::string> run(const CommandRow& row, std::int64_t how) {
    // The reply fulfils this promise, and `run` blocks on its future, which lets one helper serve
    // synchronous and asynchronous rows alike.
    std::promise<std::pair<bool, std::string>> answered;
    auto future = answered.get_future();
    // Shared with the reply instead of referenced, so the counter lives as long as the reply does.
    // Only the first answer may set the promise, because a second `set_value` would throw; further
    // answers just raise the count.
    auto count = std::make_shared<std::atomic<int>>(0);
    Call call{std::string(row.name), nlohmann::json{{"how", how}},
              Reply([&answered, count](bool ok, std::string json) {
                if (count->fetch_add(1) == 0) answered.set_value({ok, nlohmann::json::parse(json).dump()});
              }),
              shared_app(), &state()};
    // Starts the row without the name match, since these rows belong to this test alone.
    row.start(std::move(call), row);
    EXPECT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    auto result = future.get();
    EXPECT_EQ(count->load(), 1);
    return result;
  }

 private:
  FatalHook previous_ = nullptr;
};

TEST_F(CrashTest, AnEscapedExceptionIsReportedAndAnsweredOnce) {
  for (const auto* row : {&kBoom, &kBoomAsync}) {
    SCOPED_TRACE(row->name);
    // The counter is never reset and keeps growing over both rows, so the test compares with the
    // value just before the crash.
    const int before = fatal_reports.load();
    // The answer is JSON, so the expected text is a quoted string, such as "boom_sync crashed:
    // index out of range" with its quotes.
    EXPECT_EQ(run(*row, 1), std::make_pair(false, nlohmann::json(std::string(row->name) + " crashed: index out of range").dump()));
    // Read as soon as the answer has arrived, so the report has to be made before the answer is
    // sent.
    EXPECT_EQ(fatal_reports.load(), before + 1);
    EXPECT_EQ(last_fatal, "index out of range");
    EXPECT_EQ(run(*row, 2),
              std::make_pair(false, nlohmann::json(std::string(row->name) + " crashed: panic with a non-string payload").dump()));
    // After two crashes the same row must still work: 7 comes back as a success with the JSON text
    // 7.
    EXPECT_EQ(run(*row, 7), std::make_pair(true, std::string("7")));
  }
}

}  // namespace
}  // namespace app_lib::surface::testing
