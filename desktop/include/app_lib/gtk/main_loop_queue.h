// Work handed to the GTK main loop from any thread, run there in the order
// it was posted.
//
// Posting never blocks on the loop: it appends to a queue under a short lock
// and, when the queue was empty, schedules one idle callback that drains it.
// One drain per batch keeps the order even across threads (two posts from
// one thread always run in their order; posts from different threads in the
// order their appends took the lock).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace app_lib::gtk {

class MainLoopQueue : public std::enable_shared_from_this<MainLoopQueue> {
 public:
  static std::shared_ptr<MainLoopQueue> create();

  void post(std::function<void()> work);

  // Drops what is queued and ignores later posts (the window is gone).
  void close();

 private:
  MainLoopQueue() = default;
  void drain();

  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  bool scheduled_ = false;
  bool closed_ = false;
};

}  // namespace app_lib::gtk
