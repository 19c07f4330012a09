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

#include "gtk/support/controlled_program.h"
#include "gtk/support/window_fixture.h"

namespace app_lib::gtk::testing {
namespace {

using nlohmann::json;

TEST(TestControl, EvaluatesSnapshotsAndQuits) {
  TempFolder folder;
  ControlledProgram program(QIRO_SHELL_DEMO, folder.path());
  ASSERT_TRUE(program.connect());
  json bridge = ask_when_loaded(program, "window.__QIRO_IPC__.invoke('ping')", "pong");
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

int main(int argc, char** argv) { return app_lib::gtk::testing::run_all_tests(argc, argv); }
