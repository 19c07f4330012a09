// The end-to-end harness: the stand-in program started with
// --test-control=<socket>, driven through JSON lines.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "app_lib/gtk/test_control.h"
#include "gtk/support/controlled_program.h"
#include "gtk/support/window_fixture.h"

namespace app_lib::gtk::testing {
namespace {

using nlohmann::json;

TEST(TestControl, EvaluatesSnapshotsAndQuits) {
  TempFolder folder;
  ControlledProgram program(QIRO_SHELL_DEMO, folder.path());
  ASSERT_TRUE(program.connect());
  // The socket may open before the page has loaded, so the first question is repeated until the
  // bridge answers "pong".
  json bridge = ask_when_loaded(program, "window.__QIRO_IPC__.invoke('ping')", "pong");
  EXPECT_EQ(bridge["ok"], "pong") << bridge.dump();
  // A script that throws a string gets that string back as the error.
  EXPECT_EQ(program.ask({{"command", "eval"}, {"script", "throw 'no';"}})["error"], "no");

  json shot = program.ask({{"command", "snapshot"}});
  ASSERT_TRUE(shot.contains("ok")) << shot.dump();
  EXPECT_TRUE(shot["ok"]["png"].get<std::string>().starts_with("iVBORw0KGgo"));  // the PNG signature
  EXPECT_EQ(program.ask({{"command", "nothing"}})["error"], "unknown command");
  EXPECT_EQ(program.ask({{"command", "quit"}}), json({{"ok", nullptr}}));
  EXPECT_EQ(program.wait_exit(), 0);
  // Looked for only after the exit, when the program can no longer be writing it. The path starts
  // at "config" because ControlledProgram points XDG_CONFIG_HOME there.
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "config" / "dev.qiro.desktop" / ".window-state.json"));
}

json run(ControlledProgram& program, const std::string& body) { return run_in_page(program, body); }

// The script returns the promise itself; run_in_page awaits it, so the test sees the dialog's
// final answer, true for OK and false for cancel.
const std::string kConfirm =
    "return window.__QIRO_IPC__.invoke('plugin:dialog|message', "
    "{message: 'Delete it?', title: 'Qirō', kind: 'warning', buttons: 'OkCancel'});";
// The content travels as raw bytes and the name and type as headers. The result is true when the
// file was saved and false when the dialog was cancelled.
const std::string kSave =
    "return window.__QIRO_IPC__.invoke('save_file', new TextEncoder().encode('hello'), "
    "{'x-filename': 'notes.txt', 'x-mime': 'text/plain'});";

// The application's own dialogs answer from the queue in order of kind; an
// unqueued one is cancelled at once instead of waiting for a person.
TEST(TestControl, DialogsTakeTheQueuedAnswersAndCancelWithoutOne) {
  TempFolder folder;
  ControlledProgram program(QIRO_APP, folder.path(), {}, {{"QIRO_SERVER_URL", "http://127.0.0.1:9"}});
  ASSERT_TRUE(program.connect());
  // The expected value is null, so the check after it looks for the "ok" key, which an error from
  // a page still loading would lack.
  json loaded = ask_when_loaded(program, "window.__QIRO_IPC__.invoke('current_auth')", nullptr);
  ASSERT_TRUE(loaded.contains("ok")) << loaded.dump();

  const auto saved = folder.path() / "out" / "notes.txt";
  std::filesystem::create_directories(saved.parent_path());
  const json ok = {{"ok", nullptr}};
  // All four answers are queued before any dialog opens: for each kind first an accepting one,
  // then a cancelling one. The calls below must use them up in that order, two confirmations and
  // two saves.
  EXPECT_EQ(program.ask({{"command", "dialog"}, {"kind", "message"}, {"path", nullptr}, {"answer", true}}), ok);
  EXPECT_EQ(program.ask({{"command", "dialog"}, {"kind", "message"}, {"path", nullptr}, {"answer", false}}), ok);
  EXPECT_EQ(program.ask({{"command", "dialog"}, {"kind", "save"}, {"path", saved.string()}, {"answer", true}}), ok);
  EXPECT_EQ(program.ask({{"command", "dialog"}, {"kind", "save"}, {"path", nullptr}, {"answer", false}}), ok);

  EXPECT_EQ(run(program, kConfirm), json({{"ok", true}}));
  EXPECT_EQ(run(program, kConfirm), json({{"ok", false}}));
  EXPECT_EQ(run(program, kSave), json({{"ok", true}}));
  std::stringstream written;
  // Read straight after the call resolved, so the file has to be complete by the time the page
  // hears true.
  written << std::ifstream(saved).rdbuf();
  EXPECT_EQ(written.str(), "hello");
  EXPECT_EQ(run(program, kSave), json({{"ok", false}}));
  // nothing queued any more: cancelled at once, never shown
  EXPECT_EQ(run(program, kConfirm), json({{"ok", false}}));
  EXPECT_EQ(run(program, kSave), json({{"ok", false}}));

  // Three malformed requests: an unknown kind, a relative path and a missing answer. Each must be
  // refused with an error, and the program must still obey the quit that follows.
  for (const json& bad : {json{{"command", "dialog"}, {"kind", "print"}, {"path", nullptr}, {"answer", true}},
                          json{{"command", "dialog"}, {"kind", "save"}, {"path", "relative/x.txt"}, {"answer", true}},
                          json{{"command", "dialog"}, {"kind", "message"}, {"path", nullptr}}}) {
    EXPECT_TRUE(program.ask(bad).contains("error")) << bad.dump();
  }
  EXPECT_EQ(program.ask({{"command", "quit"}}), ok);
  EXPECT_EQ(program.wait_exit(), 0);
}

// Uses lstat, so a symbolic link is reported as itself and not as its target. A failed call gives
// 0, which passes neither the socket test nor the 0600 comparison.
mode_t type_and_bits(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// A missing file reads as empty text, so comparing with non-empty content also proves that the
// file exists.
std::string text_of(const std::filesystem::path& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// A socket file that no one listens on any more, as a crashed run leaves.
void leave_socket(const std::filesystem::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and the copy stops one byte short, so the path stays terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  // Binding creates the file, and closing the descriptor does not remove it, which leaves the
  // stale socket.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
}

TEST(TestControl, TheSocketIsTheUsersAloneAndOnlyASocketIsReplaced) {
  TempFolder folder;
  // Declared before the controls that listen on its window, so it is destroyed after them.
  TestWindow page;
  const auto path = folder.path() / "control.sock";
  // By default bind would give a socket mode 0777 under mask 000 and 0755 under 022. Expecting
  // 0600 from both shows that the mode does not depend on the caller's mask.
  for (const mode_t mask : {000, 022}) {
    SCOPED_TRACE(mask);
    // The mask belongs to the whole process, so it is changed only around the listen call and put
    // back before any assertion can leave the test.
    const mode_t before = ::umask(mask);
    auto control = TestControl::listen(page.window(), path.string());
    ::umask(before);
    ASSERT_TRUE(control.has_value()) << control.error();
    EXPECT_TRUE(S_ISSOCK(type_and_bits(path)));
    // The mask 07777 drops the file type and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(type_and_bits(path) & 07777, 0600u);
    control->reset();
    // symlink_status does not follow links, so even a dangling link left at the path would count
    // as existing.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
  }

  leave_socket(path);
  auto over_stale = TestControl::listen(page.window(), path.string());
  ASSERT_TRUE(over_stale.has_value()) << over_stale.error();
  // A file put in the socket's place meanwhile is not removed at the end.
  std::filesystem::remove(path);
  std::ofstream(path) << "keep me";
  // Ending the control must notice that the path no longer holds its socket and leave the text
  // file alone.
  over_stale->reset();
  EXPECT_EQ(text_of(path), "keep me");

  // Relies on the plain file written above still being there: listen must refuse it and leave its
  // content untouched.
  auto refused = TestControl::listen(page.window(), path.string());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), path.string() + " exists and is not a socket");
  EXPECT_EQ(text_of(path), "keep me");
}

}  // namespace
}  // namespace app_lib::gtk::testing
