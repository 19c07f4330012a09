#include "app_lib/startup/fatal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <source_location>
#include <string>
#include <string_view>

#include "app_lib/surface/fatal_hook.h"
#include "calyra_app_shared/runtime/task.h"
#include "startup/entry_text.h"

namespace app_lib::startup {

namespace {

std::atomic<const char*> signal_log_path{nullptr};

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

const char* signal_name(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

// A fixed buffer filled without allocating: everything the handler calls
// must be async-signal-safe.
struct SignalText {
  char bytes[1024];
  std::size_t size = 0;

  void add(const char* text) {
    while (*text && size < sizeof bytes) bytes[size++] = *text++;
  }
  void add_number(unsigned long long value) {
    char digits[24];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value);
    while (count && size < sizeof bytes) bytes[size++] = digits[--count];
  }
};

// Makes every missing folder above the file `path` (mkdir is
// async-signal-safe; errors are ignored, the open then fails).
void make_parent_folders(const char* path) {
  char prefix[4096];
  std::size_t size = 0;
  for (; path[size] && size + 1 < sizeof prefix; ++size) {
    if (path[size] == '/' && size > 0) {
      prefix[size] = '\0';
      ::mkdir(prefix, 0755);
    }
    prefix[size] = path[size];
  }
}

void on_fatal_signal(int signal) {
  constexpr auto where = std::source_location::current();
  SignalText report;
  report.add("panicked at ");
  report.add(where.file_name());
  report.add(":");
  report.add_number(where.line());
  report.add(":");
  report.add_number(where.column());
  report.add(":\nfatal signal ");
  report.add_number(static_cast<unsigned>(signal));
  report.add(" (");
  report.add(signal_name(signal));
  report.add(")\n");
  detail::write_all(STDERR_FILENO, report.bytes, report.size);

  if (const char* path = signal_log_path.load()) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    SignalText entry;
    entry.add("[");
    entry.add_number(now.tv_sec < 0 ? 0 : static_cast<unsigned long long>(now.tv_sec));
    entry.add(detail::kEntryVersion.data());
    std::size_t room = sizeof entry.bytes - entry.size;
    std::size_t copied = report.size < room ? report.size : room;
    std::memcpy(entry.bytes + entry.size, report.bytes, copied);
    entry.size += copied;
    make_parent_folders(path);
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      detail::write_all(fd, entry.bytes, entry.size);
      ::close(fd);
    }
  }
  // SA_RESETHAND has put the default action back: raising again ends the
  // process as the signal would have.
  ::raise(signal);
}

[[noreturn]] void on_terminate() {
  // The active exception's text as a crashed task's would be told: a thrown
  // string is text too.
  std::string message = "terminate called without an active exception";
  if (auto active = std::current_exception()) message = calyra_app_shared::runtime::detail::panic_message(active);
  surface::report_fatal(message);
  // The abort below is this report's own end, not a second fault.
  ::signal(SIGABRT, SIG_DFL);
  std::abort();
}

// A background task's crash ends that task only, but is a fault all the
// same: it is reported where the runtime caught it.
void report_task_crash(std::string_view message, const std::source_location& where) {
  surface::report_fatal(message, where);
}

void install_signal(int signal) {
  struct sigaction action{};
  action.sa_handler = &on_fatal_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void set_signal_log_path(const char* path) { signal_log_path.store(path); }

void install_fatal_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A stack overflow leaves no stack for the handler: give it its own.
    static char alternate[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternate;
    stack.ss_size = sizeof alternate;
    sigaltstack(&stack, nullptr);
    for (int signal : kFatalSignals) install_signal(signal);
    std::set_terminate(&on_terminate);
    calyra_app_shared::runtime::set_crash_observer(&report_task_crash);
  });
}

}  // namespace app_lib::startup
