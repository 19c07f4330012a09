// A command's row: its name, the keys it reads with their readers in order,
// whether it runs on the caller's thread or as a task, and its body. Every
// module's surface file lists its commands as rows:
//
//   sync_row<&commands::add_task>("add_task", i64("listId"), str("title"),
//                                 opt_i64("sectionId"), opt_str("dueDate"))
//   async_row<&commands::login>("login", str("email"), str("password"))
//   raw_body_row<&commands::save_file>("save_file")
//
// The body's parameters follow from the row: the application handle when
// it takes one (asynchronous commands only), the state when it takes one,
// then the keys' values in order. Its answer is a CommandResult (or a plain
// value) written with to_json_text; void and std::monostate write null.
#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "app_lib/commands/frame.h"
#include "app_lib/commands/record_json.h"
#include "app_lib/surface/call.h"
#include "app_lib/surface/fatal_hook.h"
#include "calyra_app_shared/runtime/task.h"
#include "calyra_core/json/reader.h"
#include "surface/readers.h"

namespace app_lib::surface {

inline constexpr std::size_t kMaxKeys = 10;

enum class Mode { sync, async };

struct CommandRow {
  std::string_view name;
  Mode mode = Mode::sync;
  std::array<std::string_view, kMaxKeys> keys{};
  std::size_t key_count = 0;
  void (*start)(Call&&, const CommandRow&) = nullptr;
};

// A result already written as JSON text (a body whose record has its own
// writer); passed on as it is.
struct JsonTextResult {
  std::string text;
};

// One key with its reader kind.
template <class Reader>
struct Key {
  std::string_view name;
};
constexpr Key<I64> i64(std::string_view k) { return {k}; }
constexpr Key<OptI64> opt_i64(std::string_view k) { return {k}; }
constexpr Key<Str> str(std::string_view k) { return {k}; }
constexpr Key<OptStr> opt_str(std::string_view k) { return {k}; }
constexpr Key<Bool> boolean(std::string_view k) { return {k}; }
constexpr Key<OptBool> opt_bool(std::string_view k) { return {k}; }
constexpr Key<Strs> strs(std::string_view k) { return {k}; }
constexpr Key<OptStrs> opt_strs(std::string_view k) { return {k}; }
constexpr Key<Bytes> bytes(std::string_view k) { return {k}; }
constexpr Key<OptU32> opt_u32(std::string_view k) { return {k}; }
constexpr Key<Any> any(std::string_view k) { return {k}; }

namespace detail {

using commands::CommandResult;

template <class T>
struct is_expected : std::false_type {};
template <class T, class E>
struct is_expected<std::expected<T, E>> : std::true_type {};

template <class T>
std::string result_json(const T& value) {
  if constexpr (std::is_same_v<T, JsonTextResult>) {
    return value.text;
  } else {
    return commands::to_json_text(value);
  }
}

// Answers the call with what the body returned.
template <class R>
void answer(Reply& reply, R&& result) {
  using T = std::remove_cvref_t<R>;
  if constexpr (is_expected<T>::value) {
    if (!result) {
      reply.reject(commands::error_text(std::move(result).error()));
    } else if constexpr (std::is_void_v<typename T::value_type>) {
      reply.resolve("null");
    } else {
      reply.resolve(result_json(*result));
    }
  } else {
    reply.resolve(result_json(result));
  }
}

// The payload as JSON, read from text when it came as text. Null for a raw
// body. A text that does not parse answers the reader's error text.
// The text is wiped before it goes: it may hold a password.
inline ReadResult<const nlohmann::json*> payload_json(Payload& payload) {
  if (auto* text = std::get_if<JsonText>(&payload)) {
    auto parsed = calyra_core::json::parse_value(text->text);
    wipe(text->text);
    if (!parsed) return std::unexpected(parsed.error().display());
    payload = std::move(*parsed);
  }
  if (auto* value = std::get_if<nlohmann::json>(&payload)) return value;
  return nullptr;
}

// Reads the row's keys in order into a tuple; the first failure answers
// the "invalid args" text and reads nothing more.
template <class... R>
ReadResult<std::tuple<typename R::type...>> read_args(Call& call, const CommandRow& row) {
  std::tuple<typename R::type...> values;
  if constexpr (sizeof...(R) > 0) {
    auto json = payload_json(call.payload);
    if (!json) return std::unexpected(std::move(json).error());
    const ArgSource source{row.name, *json};
    std::optional<std::string> failure;
    auto read_one = [&]<class Reader>(std::size_t index, typename Reader::type& slot) {
      auto value = Reader::read(source, row.keys[index]);
      if (!value) {
        failure = invalid_args(row.keys[index], row.name, value.error());
        return false;
      }
      slot = std::move(*value);
      return true;
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (read_one.template operator()<R>(I, std::get<I>(values)) && ...);
    }(std::index_sequence_for<R...>{});
    if (failure) return std::unexpected(std::move(*failure));
  }
  return values;
}

// The crash's answer and its report to the fatal-error hook.
inline void answer_crash(Reply& reply, std::string_view command, std::source_location where) {
  const auto message = calyra_app_shared::runtime::detail::panic_message(std::current_exception());
  report_fatal(message, where);
  reply.reject(std::string(command) + " crashed: " + message);
}

using SharedApp = std::shared_ptr<AppHandle>;

template <auto Body, class... Args>
constexpr bool takes_state_v = std::is_invocable_v<decltype(Body), AppState&, Args...> ||
                               std::is_invocable_v<decltype(Body), AppHandle&, AppState&, Args...> ||
                               std::is_invocable_v<decltype(Body), const SharedApp&, AppState&, Args...>;

// Runs the body with what it takes of (handle, state) and the values. A
// body that hands the handle on to background tasks takes the owning
// pointer: they hold it weakly and must be able to tell it still lives.
template <auto Body, class... Args>
decltype(auto) call_body(const SharedApp& app, AppState* state, std::tuple<Args...>&& values) {
  return std::apply(
      [&](Args&&... args) -> decltype(auto) {
        if constexpr (std::is_invocable_v<decltype(Body), const SharedApp&, AppState&, Args...>) {
          return Body(app, *state, std::move(args)...);
        } else if constexpr (std::is_invocable_v<decltype(Body), AppHandle&, AppState&, Args...>) {
          return Body(*app, *state, std::move(args)...);
        } else if constexpr (std::is_invocable_v<decltype(Body), AppHandle&, Args...>) {
          return Body(*app, std::move(args)...);
        } else if constexpr (std::is_invocable_v<decltype(Body), AppState&, Args...>) {
          return Body(*state, std::move(args)...);
        } else {
          return Body(std::move(args)...);
        }
      },
      std::move(values));
}

// Runs `step`, which answers the call; an exception escaping it answers the
// crash's text instead, unless the call was answered already.
template <class Step>
void answering_crashes(Call& call, const CommandRow& row, Step step) {
  try {
    step();
  } catch (...) {
    if (call.reply.pending()) answer_crash(call.reply, row.name, std::source_location::current());
  }
}

// A command that reads a password or a recovery code leaves none of its
// payload behind (the values are wiped; the bodies wipe their own copies).
inline void wipe_secret_payload(Call& call, const CommandRow& row) {
  for (std::size_t i = 0; i < row.key_count; ++i) {
    if (!is_secret_key(row.keys[i])) continue;
    if (auto* json = std::get_if<nlohmann::json>(&call.payload)) wipe_strings(*json);
    return;
  }
}

// Reads and runs one command and answers it; `reads_state` says whether it
// looks the managed state up before its keys.
template <auto Body, bool ReadsState, class... R>
void run_command(Call& call, const CommandRow& row) {
  answering_crashes(call, row, [&] {
    if (ReadsState && call.state == nullptr) return call.reply.reject(state_not_managed(row.name));
    auto values = read_args<R...>(call, row);
    if (!values) return call.reply.reject(values.error());
    answer(call.reply, call_body<Body>(call.app, call.state, std::move(*values)));
    wipe_secret_payload(call, row);
  });
}

// Runs a body that takes the call's raw body (none when the call came as
// JSON) in place of keys, with the handle and the state.
template <auto Body>
void run_raw_body_command(Call& call, const CommandRow& row) {
  answering_crashes(call, row, [&] {
    std::optional<RawBody> body;
    if (auto* raw = std::get_if<RawBody>(&call.payload)) body = std::move(*raw);
    answer(call.reply, Body(*call.app, *call.state, std::move(body)));
  });
}

template <auto Body, class... R>
void start_sync(Call&& call, const CommandRow& row) {
  Call owned = std::move(call);
  constexpr bool reads_state = takes_state_v<Body, typename R::type...>;
  run_command<Body, reads_state, R...>(owned, row);
}

// The task's hold on its call: a task the runtime drops unrun (it shut
// down) still answers once.
struct TaskCall {
  Call call;
  std::string_view name;
  TaskCall(Call c, std::string_view n) : call(std::move(c)), name(n) {}
  TaskCall(TaskCall&&) = default;
  ~TaskCall() {
    if (call.reply.pending()) {
      call.reply.reject(std::string(name) + " crashed: " + std::string(calyra_app_shared::runtime::kCancelled));
    }
  }
};

// Runs `run(call, row)` as a task on the managed state's runtime. Without a
// state there is nowhere to run it, and the answer is the one its first
// step would give. So every asynchronous command, those whose body never
// reads the state included, has one by the time it runs.
inline void spawn_task(Call&& call, const CommandRow& row, void (*run)(Call&, const CommandRow&)) {
  if (call.state == nullptr) return call.reply.reject(state_not_managed(row.name));
  auto runtime = call.state->runtime;
  runtime->spawn([task = TaskCall(std::move(call), row.name), &row, run]() mutable {
    run(task.call, row);
    return 0;
  });
}

template <auto Body, class... R>
void start_async(Call&& call, const CommandRow& row) {
  spawn_task(std::move(call), row, &run_command<Body, false, R...>);
}

template <auto Body>
void start_raw_body(Call&& call, const CommandRow& row) {
  spawn_task(std::move(call), row, &run_raw_body_command<Body>);
}

template <class... R>
constexpr CommandRow make_row(std::string_view name, Mode mode, void (*start)(Call&&, const CommandRow&),
                              Key<R>... keys) {
  static_assert(sizeof...(R) <= kMaxKeys);
  CommandRow row{name, mode, {}, sizeof...(R), start};
  std::size_t i = 0;
  ((row.keys[i++] = keys.name), ...);
  return row;
}

}  // namespace detail

template <auto Body, class... R>
constexpr CommandRow sync_row(std::string_view name, Key<R>... keys) {
  return detail::make_row(name, Mode::sync, &detail::start_sync<Body, R...>, keys...);
}

// An asynchronous command: a task on the managed state's runtime. Its body
// takes the handle, the state, both or neither before its values.
template <auto Body, class... R>
constexpr CommandRow async_row(std::string_view name, Key<R>... keys) {
  return detail::make_row(name, Mode::async, &detail::start_async<Body, R...>, keys...);
}

// An asynchronous command that reads no key: its body takes the handle, the
// state and the call's raw body, none when the call came as JSON.
template <auto Body>
constexpr CommandRow raw_body_row(std::string_view name) {
  return detail::make_row(name, Mode::async, &detail::start_raw_body<Body>);
}

}  // namespace app_lib::surface
