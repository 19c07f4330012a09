// The real window on every module route: the application, signed up
// against the stand-in server, opens each module's route and shows its pane
// without the error screen, so what breaks only in WebKitGTK (a missing
// secure-context interface, a frame, the clipboard) shows up here. A
// snapshot of each route is written to QIRO_WINDOW_SNAPSHOTS/<module>.png.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "gtk/support/controlled_program.h"
#include "gtk/support/stand_in_server.h"
#include "gtk/support/window_fixture.h"

namespace app_lib::gtk::testing {
namespace {

using nlohmann::json;

struct Module {
  const char* id;
  const char* label;
};

// The module routes in the order of the menu.
constexpr std::array<Module, 8> kModules = {{{"agenda", "Agenda"},
                                             {"todo", "Todo"},
                                             {"reading", "Reading"},
                                             {"calendar", "Calendar"},
                                             {"projects", "Projects"},
                                             {"notes", "Notes"},
                                             {"email", "Email"},
                                             {"history", "History"}}};

// Runs `script` (an async function body) until it answers `expected`, for at
// most the ready ceiling: the page routes as slowly as the machine lets it.
json wait_for(ControlledProgram& program, const std::string& script, const json& expected) {
  json answer;
  const auto deadline = std::chrono::steady_clock::now() + kReadyCeiling;
  while (std::chrono::steady_clock::now() < deadline && program.running()) {
    answer = program.ask({{"command", "eval"}, {"script", script}});
    if (answer.value("ok", json()) == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return answer;
}

std::string pane_shown(const Module& module) {
  return std::string("return document.querySelector('[aria-label=\"") + module.label +
         " pane (active)\"]') !== null;";
}

void write_snapshot(ControlledProgram& program, const Module& module) {
  json shot = program.ask({{"command", "snapshot"}});
  ASSERT_TRUE(shot.contains("ok")) << module.id << ": " << shot.dump();
  gsize length = 0;
  guchar* png = g_base64_decode(shot["ok"]["png"].get<std::string>().c_str(), &length);
  const std::filesystem::path folder = QIRO_WINDOW_SNAPSHOTS;
  std::filesystem::create_directories(folder);
  std::ofstream(folder / (std::string(module.id) + ".png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png), static_cast<std::streamsize>(length));
  g_free(png);
}

TEST(ModuleRoutes, EveryModuleRouteShowsItsPaneInTheWindow) {
  TempFolder folder;
  // Every account may use mail.
  StandInServer server({"--state-dir", (folder.path() / "server").string(), "--flags", "email"});
  ASSERT_FALSE(server.url().empty()) << "the stand-in server printed no address";
  ControlledProgram program(QIRO_APP, folder.path(), {}, {{"QIRO_SERVER_URL", server.url()}});
  ASSERT_TRUE(program.connect());
  json loaded = ask_when_loaded(program, "window.__QIRO_IPC__.invoke('current_auth')", nullptr);
  ASSERT_EQ(loaded, json({{"ok", nullptr}}));

  // A new account, as the register screen makes it, then the page again.
  json signed_up = program.ask(
      {{"command", "eval"},
       {"script",
        "const user = await window.__QIRO_IPC__.invoke('register', {email: 'window@example.com', password: "
        "'secret-pass'});"
        "await window.__QIRO_IPC__.invoke('add_task_list', {name: 'Tasks', kind: 'list'});"
        "setTimeout(() => location.reload(), 0); return user.email;"}});
  ASSERT_EQ(signed_up, json({{"ok", "window@example.com"}}));
  json framed = wait_for(program, "return document.querySelector('[title=\"window@example.com\"]') !== null;", true);
  ASSERT_EQ(framed, json({{"ok", true}})) << "the signed-in frame never showed";

  for (const Module& module : kModules) {
    SCOPED_TRACE(module.id);
    program.ask({{"command", "eval"}, {"script", std::string("location.hash = '#/") + module.id + "'; return null;"}});
    json shown = wait_for(program, pane_shown(module), true);
    EXPECT_EQ(shown, json({{"ok", true}})) << shown.dump();
    json error_screen = program.ask(
        {{"command", "eval"}, {"script", "return document.body.innerText.includes('Something went wrong');"}});
    EXPECT_EQ(error_screen, json({{"ok", false}}));
    write_snapshot(program, module);
  }
  EXPECT_EQ(program.ask({{"command", "quit"}}), json({{"ok", nullptr}}));
  EXPECT_EQ(program.wait_exit(), 0);
}

}  // namespace
}  // namespace app_lib::gtk::testing
