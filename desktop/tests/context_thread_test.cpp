/*
 * Checks that build_on_context_thread runs its builder on a separate, named thread with a large
 * enough stack, returns the built value, and ends the process when the builder throws.
 */
#include "app_lib/startup/context_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace app_lib::startup {
namespace {

// Measures the calling thread, so it must run inside the builder.
std::size_t own_stack_size() {
  pthread_attr_t attributes;
  pthread_getattr_np(pthread_self(), &attributes);
  std::size_t size = 0;
  pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  return size;
}

TEST(ContextThread, BuildsOnItsOwnEightMebibyteStackAndHandsTheValueBack) {
  const auto caller = std::this_thread::get_id();
  auto built = build_on_context_thread([&] {
    // Linux thread names take at most 16 bytes, terminator included.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    EXPECT_NE(std::this_thread::get_id(), caller);
    EXPECT_GE(own_stack_size(), kContextStackBytes);
    return std::string(name);
  });
  EXPECT_EQ(built, "create-context");
}

TEST(ContextThread, AFailedBuildEndsTheProcessWithStatus101) {
  // The death test runs this in a child process, so the exit spares the test run.
  EXPECT_EXIT(build_on_context_thread([]() -> int { throw std::runtime_error("no window settings"); }),
              ::testing::ExitedWithCode(101),
              "^qiro: the generated application context failed during its creation: no window settings\n$");
}

}  // namespace
}  // namespace app_lib::startup
