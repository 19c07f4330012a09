// A program of this build started with --test-control=<socket> in a child
// process, driven through JSON lines.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace app_lib::gtk::testing {

// How long a started program may take to open its control socket and load
// its page: a sanitizer build on a loaded two-core machine takes far longer
// than on an idle one, and a slow start is not a failure. A program that
// exits meanwhile ends the wait at once.
inline constexpr std::chrono::seconds kReadyCeiling{180};

class ControlledProgram {
 public:
  // Starts `program` with `arguments` after the control option, its XDG
  // folders in `folder`, and `environment` (name, value) set.
  ControlledProgram(const char* program, const std::filesystem::path& folder,
                    std::vector<std::string> arguments = {},
                    std::vector<std::pair<std::string, std::string>> environment = {})
      : socket_path_(folder / "control.sock") {
    std::string data = (folder / "data").string(), config = (folder / "config").string();
    std::string control = "--test-control=" + socket_path_.string();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("XDG_DATA_HOME", data.c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(program), control.data()};
      for (auto& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      ::execv(program, argv.data());
      ::_exit(127);
    }
  }
  ~ControlledProgram() {
    if (fd_ >= 0) ::close(fd_);
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Waits for the program's control socket; false when the program exited
  // first or the ceiling passed.
  bool connect(std::chrono::milliseconds ceiling = kReadyCeiling) {
    auto deadline = std::chrono::steady_clock::now() + ceiling;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!running()) return false;
      fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path_.c_str());
      if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
      ::close(fd_);
      fd_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  nlohmann::json ask(const nlohmann::json& request) {
    std::string line = request.dump() + "\n";
    if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return nullptr;
    std::string answer;
    char c = 0;
    while (::read(fd_, &c, 1) == 1 && c != '\n') answer += c;
    return nlohmann::json::parse(answer, nullptr, false);
  }

  pid_t pid() const { return pid_; }

  int wait_exit() {
    if (exited_) return exit_code_;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exited_ = true;
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exit_code_;
  }

  // Whether the program has not exited yet (reaping it when it has).
  bool running() {
    if (exited_ || pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    exited_ = true;
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }

 private:
  std::filesystem::path socket_path_;
  pid_t pid_ = -1;
  int fd_ = -1;
  bool exited_ = false;
  int exit_code_ = -1;
};

// Asks until the page's bridge answers `probe` (the page may still be
// loading when the socket opens), for at most the ready ceiling; the last
// answer. A page still loading answers with an error, never with a value,
// so an expected null cannot be mistaken for "not loaded yet".
inline nlohmann::json ask_when_loaded(ControlledProgram& program, const std::string& probe,
                                      const nlohmann::json& expected) {
  nlohmann::json answer;
  const auto deadline = std::chrono::steady_clock::now() + kReadyCeiling;
  while (std::chrono::steady_clock::now() < deadline && program.running()) {
    answer = program.ask({{"command", "eval"},
                          {"script", "if (typeof window.__QIRO_IPC__ !== 'object' || document.readyState !== "
                                     "'complete') throw new Error('the page is still loading'); return await " +
                                         probe + ";"}});
    if (answer.contains("ok") && answer["ok"] == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return answer;
}

// The page's script (an async function body), its result as {"ok": value}
// or {"rejected": error}.
inline nlohmann::json run_in_page(ControlledProgram& program, const std::string& body) {
  return program.ask({{"command", "eval"},
                      {"script", "try { return {ok: await (async () => {" + body +
                                     "})()}; } catch (e) { return {rejected: e}; }"}})["ok"];
}

}  // namespace app_lib::gtk::testing
