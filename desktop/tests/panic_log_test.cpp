/*
 * Checks how fatal faults become entries in panic.log. The entry layout is tested directly with
 * fixed times; the rest runs real faults in child processes, where install() sets the fatal
 * handlers and then the log hook. Reported errors, task crashes, std::terminate and signals all
 * end up in the same file, which the parent reads once the child is gone. The exit code or signal
 * shows how the process ended, and the pattern given to the death test is matched against the
 * child's stderr.
 */
#include "app_lib/startup/panic_log.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app_lib/startup/fatal_signals.h"
#include "app_lib/surface/fatal_hook.h"
#include "support/app_fixture.h"
#include "calyra_app_shared/runtime/runtime.h"

namespace app_lib::startup {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

// The colon after the column appears only when a message follows it. A time before 1970 is written
// as 0, so -5 seconds gives "[0]" and not a negative number.
TEST(PanicLogEntry, LayoutByCase) {
  const auto at = system_clock::time_point(std::chrono::seconds(1700000000));
  const auto before_1970 = system_clock::time_point(std::chrono::seconds(-5));
  struct Case {
    system_clock::time_point now;
    std::optional<std::string_view> message;
    std::string expected;
  };
  const Case cases[] = {
      {at, "boom", "[1700000000] qiro v1.0.10 panic: panicked at src/a.cpp:12:7:\nboom\n"},
      {at, std::nullopt, "[1700000000] qiro v1.0.10 panic: panicked at src/a.cpp:12:7\n"},
      {at, "two\nlines", "[1700000000] qiro v1.0.10 panic: panicked at src/a.cpp:12:7:\ntwo\nlines\n"},
      {before_1970, "old", "[0] qiro v1.0.10 panic: panicked at src/a.cpp:12:7:\nold\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(panic_log_entry(c.now, c.message, "src/a.cpp", 12, 7), c.expected);
}

// Each fault runs in a child process (a death test), with the log in a
// folder that does not exist yet; the parent reads what the child left.
class PanicLogFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep parallel runs apart. The path is fixed before the death
    // test forks, so the child writes where the parent will look.
    root_ = fs::temp_directory_path() / ("qiro-panic-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    folder_ = root_ / "missing" / "app-data";
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string log() const { return commands::testing::file_text(folder_ / "panic.log"); }
  // Called inside the death-test statements, so the handlers are set in the child and the test
  // process keeps its own.
  void install() const {
    install_fatal_handlers();
    install_panic_log_hook(folder_);
  }

  fs::path root_, folder_;
};

// rfind with position 0 is a prefix test. The time between the brackets is left unchecked because
// it differs on each run.
bool starts_with_entry_head(const std::string& text) { return text.rfind("[", 0) == 0 && text.find("] qiro v1.0.10 panic: panicked at ") != std::string::npos; }

// Exit code 3 is reached only if report_fatal returns both times, and the stderr pattern shows
// that the earlier hook still prints.
TEST_F(PanicLogFaults, ReportedErrorIsAppendedAfterTheEarlierHook) {
  EXPECT_EXIT(
      {
        install();
        surface::report_fatal("first");
        surface::report_fatal("second");
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "panicked at .*:\nfirst");
  const auto text = log();
  EXPECT_TRUE(starts_with_entry_head(text)) << text;
  // The "[" right after the first message is the start of the second entry, so the second was
  // appended and did not overwrite.
  EXPECT_NE(text.find(":\nfirst\n["), std::string::npos) << text;
  EXPECT_NE(text.find(":\nsecond\n"), std::string::npos) << text;
}

// Code 4 means join() held no value, so the crash stayed inside the task; code 1 would mean the
// task returned normally. The location names task.h, not the line of the throw.
TEST_F(PanicLogFaults, TaskCrashIsRecordedAndTheProcessGoesOn) {
  EXPECT_EXIT(
      {
        install();
        calyra_app_shared::runtime::Runtime runtime;
        auto crashed = runtime.spawn([]() -> int { throw std::runtime_error("task fault"); });
        std::exit(crashed.join().has_value() ? 1 : 4);
      },
      ::testing::ExitedWithCode(4), "panicked at .*task.h:.*:\ntask fault");
  const auto text = log();
  EXPECT_TRUE(starts_with_entry_head(text)) << text;
  EXPECT_NE(text.find(":\ntask fault\n"), std::string::npos) << text;
}

// An int carries no text to record, so the entry is a single line with no colon before its
// newline.
TEST_F(PanicLogFaults, CrashWithoutTextEndsItsEntryAtTheLocation) {
  EXPECT_EXIT(
      {
        install();
        calyra_app_shared::runtime::Runtime runtime;
        auto crashed = runtime.spawn([]() -> int { throw 42; });
        std::exit(crashed.join().has_value() ? 1 : 4);
      },
      ::testing::ExitedWithCode(4), "");
  const auto text = log();
  EXPECT_TRUE(starts_with_entry_head(text)) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_EQ(text.find(":\n"), std::string::npos) << text;
}

// Terminating while an exception is being handled, as an exception that
// escapes a thread's function does.
template <class Payload>
[[noreturn]] void terminate_while_handling(Payload payload) {
  // Terminating inside the catch block keeps the payload as the current exception, which is where
  // a terminate handler can read it.
  try {
    throw payload;
  } catch (...) {
    std::terminate();
  }
}

// A thrown string is text as much as an exception's what().
TEST_F(PanicLogFaults, TerminateRecordsTheActiveException) {
  struct Case {
    const char* message;
    void (*terminate)();
  };
  const Case cases[] = {
      {"escaped", [] { terminate_while_handling(std::runtime_error("escaped")); }},
      {"escaped text", [] { terminate_while_handling(std::string("escaped text")); }},
  };
  // The log is not cleared between cases, so the second run finds both entries. The messages must
  // differ, or an earlier entry would satisfy a later case.
  for (const auto& c : cases) {
    EXPECT_DEATH(
        {
          install();
          c.terminate();
        },
        c.message);
    const auto text = log();
    EXPECT_TRUE(starts_with_entry_head(text)) << text;
    EXPECT_NE(text.find(std::string(":\n") + c.message + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("fatal signal"), std::string::npos) << "the abort after a terminate is not a second fault";
  }
}

// KilledBySignal needs a real death by SIGSEGV; a handler that logged and then called exit would
// fail here.
TEST_F(PanicLogFaults, FatalSignalIsRecordedThenRaisedAgain) {
  EXPECT_EXIT(
      {
        install();
        ::raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "fatal signal 11 \\(SIGSEGV\\)");
  const auto text = log();
  EXPECT_TRUE(starts_with_entry_head(text)) << text;
  EXPECT_NE(text.find(":\nfatal signal 11 (SIGSEGV)\n"), std::string::npos) << text;
}

TEST_F(PanicLogFaults, EarlierEntriesStay) {
  fs::create_directories(folder_);
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // child starts.
  std::ofstream(folder_ / "panic.log") << "earlier\n";
  EXPECT_EXIT(
      {
        install();
        surface::report_fatal("later");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const auto text = log();
  EXPECT_EQ(text.rfind("earlier\n[", 0), 0u) << text;
  EXPECT_NE(text.find(":\nlater\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace app_lib::startup
