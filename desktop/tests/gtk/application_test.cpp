// The application itself, end to end: the window, the command surface and
// the start-up, started signed out against a server that is not there.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "gtk/support/controlled_program.h"
#include "gtk/support/window_fixture.h"

namespace app_lib::gtk::testing {
namespace {

using nlohmann::json;

json invoke(ControlledProgram& program, const std::string& command) {
  return program.ask({{"command", "eval"},
                      {"script", "try { return {ok: await window.__QIRO_IPC__.invoke('" + command +
                                     "', {})}; } catch (e) { return {rejected: e}; }"}})["ok"];
}

TEST(Application, SignedOutStartAnswersThroughTheCommandSurface) {
  TempFolder folder;
  ControlledProgram program(QIRO_APP, folder.path(), {"--module", "notes"},
                            {{"QIRO_SERVER_URL", "http://127.0.0.1:9"}});
  ASSERT_TRUE(program.connect());
  json loaded = ask_when_loaded(program, "window.__QIRO_IPC__.invoke('cli_module')", "notes");
  EXPECT_EQ(loaded["ok"], "notes") << loaded.dump();

  EXPECT_EQ(invoke(program, "current_auth"), json({{"ok", nullptr}}));
  EXPECT_EQ(invoke(program, "list_lists"), json({{"rejected", "no database open"}}));
  EXPECT_EQ(invoke(program, "nope"), json({{"rejected", "Command nope not found"}}));
  EXPECT_EQ(program.ask({{"command", "quit"}}), json({{"ok", nullptr}}));
  EXPECT_EQ(program.wait_exit(), 0);
}

// A store installation (here a Snap) keeps its data apart but is never
// presented to the page as the other system's store build.
TEST(Application, AStoreInstallationPutsNoStoreMarkInThePage) {
  TempFolder folder;
  ControlledProgram program(QIRO_APP, folder.path(), {},
                            {{"QIRO_SERVER_URL", "http://127.0.0.1:9"}, {"SNAP", folder.path().string()}});
  ASSERT_TRUE(program.connect());
  json loaded = ask_when_loaded(program, "typeof window.__QIRO_MSSTORE__", "undefined");
  EXPECT_EQ(loaded["ok"], "undefined") << loaded.dump();
  EXPECT_EQ(program.ask({{"command", "quit"}}), json({{"ok", nullptr}}));
  EXPECT_EQ(program.wait_exit(), 0);
}

}  // namespace
}  // namespace app_lib::gtk::testing
