/*
 * Runs one function on a thread with a stack size of its own and waits for it, so the caller sees
 * an ordinary blocking call. An exception inside is carried back as text and ends the process from
 * the calling thread.
 */
#include "app_lib/startup/context_thread.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "app_lib/surface/fatal_hook.h"
#include "calyra_app_shared/runtime/task.h"

namespace app_lib::startup {

namespace {

// Named after what it does: it shows in a debugger and in /proc (15
// characters at most).
constexpr const char* kThreadName = "create-context";

struct Work {
  const std::function<void()>* body;
  std::optional<std::string> failure;  // the escaped exception's text
};

void* run_work(void* argument) {
  auto* work = static_cast<Work*>(argument);
  pthread_setname_np(pthread_self(), kThreadName);
  try {
    (*work->body)();
  } catch (...) {
    // An exception leaving a thread's start routine would end in std::terminate, so it is kept as
    // text for the caller to report.
    work->failure = calyra_app_shared::runtime::detail::panic_message(std::current_exception());
  }
  return nullptr;
}

[[noreturn]] void cannot_start(int error) {
  surface::report_fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
  std::abort();
}

}  // namespace

void run_on_context_thread(const std::function<void()>& body) {
  Work work{&body, std::nullopt};
  pthread_attr_t attributes;
  // The pthread calls return their error number instead of setting errno, so it is passed along by
  // hand.
  if (int error = pthread_attr_init(&attributes); error != 0) cannot_start(error);
  if (int error = pthread_attr_setstacksize(&attributes, kContextStackBytes); error != 0) cannot_start(error);
  pthread_t thread;
  int error = pthread_create(&thread, &attributes, &run_work, &work);
  pthread_attr_destroy(&attributes);
  if (error != 0) cannot_start(error);
  // `work` and `body` belong to the caller's stack; joining before returning keeps them alive
  // while the thread uses them.
  pthread_join(thread, nullptr);

  if (work.failure) {
    std::fprintf(stderr, "qiro: the generated application context failed during its creation: %s\n",
                 work.failure->c_str());
    std::fflush(stderr);
    std::exit(kContextFailedStatus);
  }
}

}  // namespace app_lib::startup
