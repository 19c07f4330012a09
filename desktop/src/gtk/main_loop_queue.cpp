/*
 * Carries work from any thread to the GLib default main context, run in posting order. One idle
 * source serves a whole batch: `scheduled_` stays set until drain finds the queue empty.
 */
#include "app_lib/gtk/main_loop_queue.h"

#include <glib.h>

namespace app_lib::gtk {

std::shared_ptr<MainLoopQueue> MainLoopQueue::create() {
  return std::shared_ptr<MainLoopQueue>(new MainLoopQueue());
}

void MainLoopQueue::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    queue_.push_back(std::move(work));
    if (scheduled_) return;
    scheduled_ = true;
  }
  // The source owns a reference, so the queue outlives its pending callback.
  auto* keep = new std::shared_ptr<MainLoopQueue>(shared_from_this());
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::shared_ptr<MainLoopQueue>*>(data))->drain();
        return G_SOURCE_REMOVE;
      },
      keep, [](gpointer data) { delete static_cast<std::shared_ptr<MainLoopQueue>*>(data); });
}

void MainLoopQueue::close() {
  // Declared before the lock so that dropped work is destroyed after unlocking.
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(mutex_);
  closed_ = true;
  dropped.swap(queue_);
}

void MainLoopQueue::drain() {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) {
        scheduled_ = false;
        return;
      }
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs unlocked, so the work may itself post or close.
    work();
  }
}

}  // namespace app_lib::gtk
