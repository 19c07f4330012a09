#include "app_lib/startup/panic_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <fmt/format.h>
#include <mutex>
#include <system_error>

#include "app_lib/startup/fatal_signals.h"
#include "app_lib/surface/fatal_hook.h"
#include "calyra_app_shared/runtime/task.h"
#include "startup/entry_text.h"

namespace app_lib::startup {

namespace {

// The log's path, fixed when the hook is installed. A plain buffer so the
// signal handler can read it without allocating.
char log_path[4096];
std::atomic<surface::FatalHook> previous_hook{nullptr};

std::int64_t seconds_since_epoch(std::chrono::system_clock::time_point now) {
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  return secs < 0 ? 0 : secs;
}

// Appends one entry for the error to the log (only the installed hook
// calls it, so the path is set). One write per
// entry keeps two threads' entries apart in the common case.
void append_panic_entry(std::optional<std::string_view> message, const std::source_location& where) {
  std::error_code ignored;
  std::filesystem::path path(log_path);
  std::filesystem::create_directories(path.has_parent_path() ? path.parent_path() : path, ignored);
  int fd = ::open(log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const auto entry =
      panic_log_entry(std::chrono::system_clock::now(), message, where.file_name(), where.line(), where.column());
  detail::write_all(fd, entry.data(), entry.size());
  ::close(fd);
}

// A crash that threw no text reaches the hook as the runtime's stand-in
// for it: the entry then ends at the location, like one with no message.
bool carries_text(std::string_view message) {
  return !message.empty() && message != calyra_app_shared::runtime::kNonStringPayload;
}

void panic_log_hook(std::string_view message, const std::source_location& where) {
  if (auto previous = previous_hook.load()) previous(message, where);
  append_panic_entry(carries_text(message) ? std::optional(message) : std::nullopt, where);
}

}  // namespace

std::string panic_log_entry(std::chrono::system_clock::time_point now, std::optional<std::string_view> message,
                            std::string_view file, unsigned line, unsigned column) {
  std::string entry = fmt::format("[{}{}panicked at {}:{}:{}", seconds_since_epoch(now), detail::kEntryVersion, file,
                                  line, column);
  if (message) {
    entry += ":\n";
    entry += *message;
  }
  entry += '\n';
  return entry;
}

void install_panic_log_hook(const std::filesystem::path& folder) {
  static std::once_flag once;
  std::call_once(once, [&] {
    auto path = (folder / kPanicLogName).string();
    if (path.size() >= sizeof log_path) return;  // a path this long cannot be opened anyway
    path.copy(log_path, path.size());
    log_path[path.size()] = '\0';
    set_signal_log_path(log_path);
    previous_hook.store(surface::set_fatal_hook(&panic_log_hook));
  });
}

void install_panic_log_hook(commands::AppHandle& app) {
  if (auto folder = app.app_data_dir()) install_panic_log_hook(*folder);
}

}  // namespace app_lib::startup
