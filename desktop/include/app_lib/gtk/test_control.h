// The end-to-end harness of test builds: `--test-control=<socket>` makes the
// program listen on that Unix socket for JSON lines, one answer line each:
//   {"command": "eval", "script": "<async function body>"}
//        → {"ok": value} or {"error": text}
//   {"command": "snapshot"}  → {"ok": {"png": "<base64 of a PNG of the page>"}}
//   {"command": "quit"}      → {"ok": null}, then the window closes
//   {"command": "dialog", "kind": "save" | "open" | "message",
//    "path": "<absolute path>" | null, "answer": true | false}
//        → {"ok": null}, or {"error": text} for a malformed answer: queues
//        the answer of the next native dialog of that kind (a file dialog
//        answers the path, or cancels with null; a message box, the page's
//        confirm and alert boxes included, answers OK for true and Cancel
//        for false). While the harness listens no dialog is ever shown: one
//        with no queued answer is cancelled at once (see
//        app_lib/shell/dialog_answers.h).
// Anything else answers {"error": "unknown command"}. Built only into test
// builds (QIRO_TEST_CONTROL); no other build has it.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "app_lib/gtk/main_window.h"

namespace app_lib::gtk {

class TestControl {
 public:
  // Listens on `socket_path` (replacing a stale socket, refusing any other
  // file there) for `window`; the socket is 0600 whatever the umask.
  // Fails with the system's text.
  static std::expected<std::unique_ptr<TestControl>, std::string> listen(MainWindow& window,
                                                                         const std::string& socket_path);
  ~TestControl();

  struct State;

 private:
  explicit TestControl(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

// The harness the program's arguments ask for ("--test-control=<socket>"),
// null when none does; a socket that cannot be listened on fails.
std::expected<std::unique_ptr<TestControl>, std::string> test_control_from_arguments(MainWindow& window, int argc,
                                                                                     char** argv);

}  // namespace app_lib::gtk
