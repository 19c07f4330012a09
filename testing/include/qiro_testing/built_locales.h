// Locales a test needs, built with localedef from the system's locale sources
// into a scratch folder that LOCPATH names while this object lives. Build and
// CI machines often carry only C, C.UTF-8 and POSIX, and a locale test that
// skips there checks nothing.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace qiro_testing {

class BuiltLocales {
 public:
  // Each name as setlocale takes it, "<source>.<charmap>": "tr_TR.UTF-8".
  explicit BuiltLocales(std::initializer_list<std::string_view> names) {
    std::string folder = (std::filesystem::temp_directory_path() / "qiro-locales-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
      failure_ = "no scratch folder for the locales: " + std::string(std::strerror(errno));
      return;
    }
    folder_ = folder;
    for (const std::string_view name : names) {
      if (!build(name)) return;
    }
    if (const char* old = ::getenv("LOCPATH")) old_locpath_ = old;
    ::setenv("LOCPATH", folder_.c_str(), 1);
  }

  ~BuiltLocales() {
    if (old_locpath_) ::setenv("LOCPATH", old_locpath_->c_str(), 1);
    else ::unsetenv("LOCPATH");
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  BuiltLocales(const BuiltLocales&) = delete;
  BuiltLocales& operator=(const BuiltLocales&) = delete;

  // Why no locale can be built on this machine at all (no localedef); empty
  // when localedef ran. The one reason a locale test may skip.
  const std::string& unavailable() const { return unavailable_; }
  // What went wrong building them; empty when every locale was built.
  const std::string& failure() const { return failure_; }

 private:
  bool build(std::string_view name) {
    const auto dot = name.find('.');
    const std::string source(name.substr(0, dot));
    const std::string charmap(dot == std::string_view::npos ? "UTF-8" : name.substr(dot + 1));
    const std::filesystem::path out = folder_ / std::string(name);
    const std::filesystem::path log = folder_ / (std::string(name) + ".log");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // -c: the output is written even where the source draws warnings (it
    // then also answers 1), so success is the written category below.
    std::vector<std::string> args = {"localedef", "--no-archive", "-c", "-i", source, "-f", charmap, out.string()};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "localedef", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == ENOENT) {
      unavailable_ = "localedef is not on this machine (Debian's libc-bin), so no " + std::string(name) +
                     " locale can be built for this test";
      return false;
    }
    if (spawned != 0) {
      failure_ = "localedef could not be started: " + std::string(std::strerror(spawned));
      return false;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!std::filesystem::exists(out / "LC_CTYPE")) {
      std::ostringstream said;
      said << std::ifstream(log).rdbuf();
      failure_ = "localedef built no " + std::string(name) + " locale (are the locale sources installed? " +
                 "Debian's locales package, which scripts/install-deps.sh installs): " + said.str();
      return false;
    }
    return true;
  }

  std::filesystem::path folder_;
  std::optional<std::string> old_locpath_;
  std::string unavailable_;
  std::string failure_;
};

}  // namespace qiro_testing
