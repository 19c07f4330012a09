// The end-to-end harness: the stand-in program started with
// --test-control=<socket>, driven through JSON lines.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "gtk/support/window_fixture.h"

namespace app_lib::gtk::testing {
namespace {

using nlohmann::json;

class ControlledProgram {
 public:
  explicit ControlledProgram(const std::filesystem::path& folder) : socket_path_(folder / "control.sock") {
    std::string data = (folder / "data").string(), config = (folder / "config").string();
    std::string control = "--test-control=" + socket_path_.string();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("XDG_DATA_HOME", data.c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      ::execl(QIRO_SHELL_DEMO, QIRO_SHELL_DEMO, control.c_str(), static_cast<char*>(nullptr));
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

  bool connect(int timeout_ms = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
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

  json ask(const json& request) {
    std::string line = request.dump() + "\n";
    if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return nullptr;
    std::string answer;
    char c = 0;
    while (::read(fd_, &c, 1) == 1 && c != '\n') answer += c;
    return json::parse(answer, nullptr, false);
  }

  int wait_exit() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  std::filesystem::path socket_path_;
  pid_t pid_ = -1;
  int fd_ = -1;
  bool exited_ = false;
};

TEST(TestControl, EvaluatesSnapshotsAndQuits) {
  TempFolder folder;
  ControlledProgram program(folder.path());
  ASSERT_TRUE(program.connect());
  // The page may still be loading when the socket opens.
  json bridge;
  for (int attempt = 0; attempt < 100; ++attempt) {
    bridge = program.ask({{"command", "eval"},
                          {"script", "return typeof window.__QIRO_IPC__ === 'object' && document.readyState === 'complete'"
                                     " ? await window.__QIRO_IPC__.invoke('ping') : null;"}});
    if (bridge.value("ok", json()) == "pong") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(bridge["ok"], "pong") << bridge.dump();
  EXPECT_EQ(program.ask({{"command", "eval"}, {"script", "throw 'no';"}})["error"], "no");

  json shot = program.ask({{"command", "snapshot"}});
  ASSERT_TRUE(shot.contains("ok")) << shot.dump();
  EXPECT_TRUE(shot["ok"]["png"].get<std::string>().starts_with("iVBORw0KGgo"));  // the PNG signature
  EXPECT_EQ(program.ask({{"command", "nothing"}})["error"], "unknown command");
  EXPECT_EQ(program.ask({{"command", "quit"}}), json({{"ok", nullptr}}));
  EXPECT_EQ(program.wait_exit(), 0);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "config" / "dev.qiro.desktop" / ".window-state.json"));
}

}  // namespace
}  // namespace app_lib::gtk::testing

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
