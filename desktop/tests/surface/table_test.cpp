// Every command of the table, driven through invoke_handler with no
// database open: routed its way, and refused with the exact text for each
// required key missing or null and each key ill-typed.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "app_lib/surface/invoke_handler.h"
#include "support/surface_driver.h"
#include "surface/command_table.h"

namespace app_lib::surface::testing {
namespace {

// A value of the key's type that every reader accepts.
nlohmann::json valid_value(const KeyCase& key) {
  // The bytes value holds both ends of the range, 0 and 255. A type that no condition names, such
  // as `any`, gets the object at the end.
  if (key.type == "i64") return 1;
  if (key.type == "str") return "x";
  if (key.type == "bool") return true;
  if (key.type == "strs") return nlohmann::json::array({"a"});
  if (key.type == "bytes") return nlohmann::json::array({0, 255});
  if (key.type == "u32") return 10;
  return nlohmann::json::object({{"any", "value"}});
}

// Fills in the optional keys too. The tests below then spoil or remove a single key, and no other
// key can be the cause of the error.
nlohmann::json valid_payload(const CommandCase& command) {
  auto payload = nlohmann::json::object();
  for (const auto& key : keys_of(command)) payload[key.key] = valid_value(key);
  return payload;
}

// A value of the wrong type for the key, and the detail its reader gives.
struct IllTyped {
  nlohmann::json value;
  std::string detail;
};
// Most values are of the wrong kind, but -1 for a u32 is an integer out of range, so its detail
// says "invalid value". A key without a wrong value yields nothing, and callers must check for
// that before using the result.
std::optional<IllTyped> ill_typed(const KeyCase& key) {
  if (key.type == "i64") return IllTyped{"5", "invalid type: string \"5\", expected i64"};
  if (key.type == "str") return IllTyped{5, "invalid type: integer `5`, expected a string"};
  if (key.type == "bool") return IllTyped{1, "invalid type: integer `1`, expected a boolean"};
  if (key.type == "strs") return IllTyped{"a", "invalid type: string \"a\", expected a sequence"};
  if (key.type == "bytes") return IllTyped{nlohmann::json::object(), "invalid type: map, expected a sequence"};
  if (key.type == "u32") return IllTyped{-1, "invalid value: integer `-1`, expected u32"};
  return std::nullopt;  // any value is a value
}

// `at` throws for a type that is not in the map, and `any` is not, so the caller skips such keys
// first. Both array types expect "a sequence", because null fails before an element is looked at.
std::string null_detail(const KeyCase& key) {
  static const std::map<std::string, std::string> expected{{"i64", "i64"},          {"str", "a string"},
                                                           {"bool", "a boolean"},   {"strs", "a sequence"},
                                                           {"bytes", "a sequence"}, {"u32", "u32"}};
  return "invalid type: null, expected " + expected.at(key.type);
}

std::string invalid_args(std::string_view key, std::string_view command, const std::string& detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + detail;
}

class CommandTableTest : public SurfaceTest {};

TEST_F(CommandTableTest, TheTableHoldsTheNamesOnce) {
  std::set<std::string_view> names;
  int async = 0;
  for (const auto& command : kCommands) {
    // `insert` reports false for a name already in the set, so a duplicate is printed by name here
    // instead of only lowering the total.
    EXPECT_TRUE(names.insert(command.name).second) << command.name;
    async += command.run == Run::async;
  }
  // The totals are fixed on purpose: adding or removing a command, or changing the way one runs,
  // must be matched here.
  EXPECT_EQ(names.size(), 182u);
  EXPECT_EQ(async, 31);
}

TEST_F(CommandTableTest, EveryNameIsRoutedItsWay) {
  for (const auto& command : kCommands) {
    SCOPED_TRACE(command.name);
    EXPECT_TRUE(is_command(command.name));
    EXPECT_EQ(is_async_command(command.name), command.run == Run::async);
    // A synchronous command answers on the calling thread before the
    // handler returns; an asynchronous one on a worker.
    struct Seen {
      std::mutex mutex;
      std::condition_variable done;
      std::optional<std::thread::id> thread;
      int answers = 0;
    };
    // Owned jointly with the reply, because a worker may still be inside the reply when a failed
    // assertion leaves this scope.
    auto seen = std::make_shared<Seen>();
    Call call{std::string(command.name), valid_payload(command), Reply([seen](bool, std::string) {
                std::lock_guard lock(seen->mutex);
                seen->thread = std::this_thread::get_id();
                ++seen->answers;
                seen->done.notify_all();
              }),
              shared_app(), &state()};
    ASSERT_TRUE(invoke_handler(std::move(call)));
    // Taken only after `invoke_handler` has returned. A synchronous command replies on this same
    // thread, and the reply locks the same mutex, so holding it earlier would deadlock.
    std::unique_lock lock(seen->mutex);
    if (command.run == Run::sync) {
      // No waiting here: the answer must already have been counted when the handler returned.
      ASSERT_EQ(seen->answers, 1);
      EXPECT_EQ(*seen->thread, std::this_thread::get_id());
    } else {
      // `wait_for` gives up the mutex while it waits, which lets the reply in. The predicate also
      // covers an answer that came before the wait began.
      ASSERT_TRUE(seen->done.wait_for(lock, std::chrono::seconds(5), [&] { return seen->answers > 0; }));
      EXPECT_NE(*seen->thread, std::this_thread::get_id());
    }
  }
}

TEST_F(CommandTableTest, EachRequiredKeyMissingOrNullIsRefusedWithItsText) {
  for (const auto& command : kCommands) {
    for (const auto& key : keys_of(command)) {
      if (key.optional) continue;
      SCOPED_TRACE(std::string(command.name) + " " + key.key);
      // Built anew for each key, so that every other key is valid and the failure can only come
      // from the one removed or set to null.
      auto payload = valid_payload(command);
      payload.erase(key.key);
      EXPECT_EQ(call(command.name, payload).error(),
                invalid_args(key.key, command.name,
                             "command " + std::string(command.name) + " missing required key " + key.key));
      if (key.type == "any") continue;  // null is a value of any type
      payload[key.key] = nullptr;
      EXPECT_EQ(call(command.name, payload).error(), invalid_args(key.key, command.name, null_detail(key)));
    }
  }
}

// Optional keys are included. A missing or null optional key is accepted, but one that is present
// with the wrong type is an error and is not taken as absent.
TEST_F(CommandTableTest, EachKeyIllTypedIsRefusedWithItsText) {
  for (const auto& command : kCommands) {
    for (const auto& key : keys_of(command)) {
      const auto wrong = ill_typed(key);
      if (!wrong) continue;
      SCOPED_TRACE(std::string(command.name) + " " + key.key);
      auto payload = valid_payload(command);
      payload[key.key] = wrong->value;
      EXPECT_EQ(call(command.name, payload).error(), invalid_args(key.key, command.name, wrong->detail));
    }
  }
}

TEST_F(CommandTableTest, KeysAreReadInTableOrderAndStopAtTheFirstFailure) {
  for (const auto& command : kCommands) {
    const auto keys = keys_of(command);
    if (keys.size() < 2) continue;
    SCOPED_TRACE(command.name);
    // Every key wrong: the first one is the one reported.
    auto payload = nlohmann::json::object();
    for (const auto& key : keys) {
      // A key of type `any` has no wrong value and stays out of the payload. If such a key comes
      // first, nothing is compared for that command.
      if (auto wrong = ill_typed(key)) payload[key.key] = wrong->value;
    }
    const auto& first = keys.front();
    if (const auto wrong = ill_typed(first)) {
      // With an i64 key before a string key the payload holds "5" and 5, both wrong, and the text
      // must name the i64 key.
      EXPECT_EQ(call(command.name, payload).error(), invalid_args(first.key, command.name, wrong->detail));
    }
  }
}

// Being optional does not help here. In a JSON payload a missing optional key reads as none, but
// with a bytes payload the attempt to read any key is the error, so even an optional first key
// fails.
TEST_F(CommandTableTest, ABytesPayloadFailsTheFirstKeyOptionalOrNot) {
  for (const auto& command : kCommands) {
    const auto keys = keys_of(command);
    if (keys.empty()) continue;
    SCOPED_TRACE(command.name);
    const auto& first = keys.front().key;
    EXPECT_EQ(call_raw(command.name, {1, 2, 3}).error(),
              invalid_args(first, command.name,
                           "command " + std::string(command.name) + " expected a value for key " + first +
                               " but the IPC call used a bytes payload"));
  }
}

TEST_F(CommandTableTest, APayloadThatIsNoObjectHasNoKeys) {
  for (const auto& payload : {nlohmann::json::array({1, 2}), nlohmann::json("text"), nlohmann::json(5)}) {
    for (const auto& command : kCommands) {
      const auto keys = keys_of(command);
      // An array, a text or a number holds no keys, so optional ones read as none and the first
      // required one is reported missing. Commands with only optional keys have nothing to report
      // and are skipped.
      const auto first_required = std::find_if(keys.begin(), keys.end(), [](const KeyCase& k) { return !k.optional; });
      if (first_required == keys.end()) continue;
      SCOPED_TRACE(std::string(command.name) + " " + payload.dump());
      EXPECT_EQ(call(command.name, payload).error(),
                invalid_args(first_required->key, command.name,
                             "command " + std::string(command.name) + " missing required key " + first_required->key));
    }
  }
}

TEST_F(CommandTableTest, WithoutManagedStateEveryStateReaderRefuses) {
  for (const auto& command : kCommands) {
    // `cli_module` is left out of the loop because it must succeed without state, which the last
    // line checks. The payloads are valid, so the arguments cannot be what is refused.
    if (command.name == "cli_module") continue;
    const bool stateless = std::find(std::begin(kStateless), std::end(kStateless), command.name) != std::end(kStateless);
    if (stateless) continue;
    SCOPED_TRACE(command.name);
    EXPECT_EQ(call_unmanaged(command.name, valid_payload(command)).error(),
              "state not managed for field `state` on command `" + std::string(command.name) +
                  "`. You must call `.manage()` before using this command");
  }
  EXPECT_TRUE(call_unmanaged("cli_module").ok);
}

}  // namespace
}  // namespace app_lib::surface::testing
