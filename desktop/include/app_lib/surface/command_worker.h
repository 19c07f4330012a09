// The command worker: the window's calls, taken off the window's thread, so
// that a long command body (a list of tens of thousands of tasks) never
// keeps the page from scrolling, typing or painting meanwhile.
//
// One thread of its own runs the calls one at a time, in the order they
// were handed over. A synchronous command runs there to its answer; an
// asynchronous one is started there (it becomes its task on the runtime and
// the worker goes on to the next call). So a command starts only once every
// call made before it has run or started, as when the bodies ran on the
// window's thread: one database's commands still run in the order the page
// made them, and a sign-out never overtakes a change made before it. The
// answers go back through each call's reply, which the shell hands to its
// own loop.
//
// The name is matched on the caller's thread: a name that is no command is
// released at once, unanswered, as invoke_handler does.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "app_lib/surface/call.h"

namespace app_lib::surface {

class CommandWorker {
 public:
  CommandWorker();
  // stop()
  ~CommandWorker();
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  // True when the name is a command: the call is queued and answered once
  // it has run (or, once the worker has stopped, released unanswered).
  // False otherwise: released unanswered, for the shell to reject with
  // command_not_found. Any thread; never waits for a body.
  bool submit(Call call);

  // Releases the calls not yet started, unanswered (the window that would
  // show their answers is gone), and waits for the one running to return.
  // Calls submitted later are released the same way. From one thread.
  void stop();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Call> queue_;
  bool stopping_ = false;
  // Last: the thread starts once everything it reads exists.
  std::thread thread_;
};

}  // namespace app_lib::surface
