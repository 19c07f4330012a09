// The thread the start-up builds the application's context on: the window's
// settings, its folders and the updater's feed, gathered once before the
// window exists. It gets a stack of its own of 8 MiB, whatever the main
// thread's, and the start-up waits for it to end.
//
//   build_on_context_thread(build)  runs `build` there and waits. A thread
//       that cannot be started is a fatal error ("unable to create thread
//       with 8MiB stack: " and the system's text; the process aborts). A
//       build that throws ends the process with status 101 after one line
//       on standard error: "qiro: the generated application context failed
//       during its creation: " and the exception's text. Nothing has been
//       shown by then, and no setup has run.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

namespace app_lib::startup {

inline constexpr std::size_t kContextStackBytes = 8u << 20;
inline constexpr int kContextFailedStatus = 101;

// Runs `body` on the context thread and waits for it (see above).
void run_on_context_thread(const std::function<void()>& body);

template <class F>
auto build_on_context_thread(F build) -> decltype(build()) {
  std::optional<decltype(build())> built;
  run_on_context_thread([&] { built.emplace(build()); });
  return std::move(*built);
}

}  // namespace app_lib::startup
