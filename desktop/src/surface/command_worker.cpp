#include "app_lib/surface/command_worker.h"

#include <pthread.h>

#include <exception>
#include <utility>

#include "app_lib/surface/fatal_hook.h"
#include "app_lib/surface/invoke_handler.h"
#include "calyra_app_shared/runtime/task.h"

namespace app_lib::surface {

CommandWorker::CommandWorker() : thread_([this] { run(); }) {}

CommandWorker::~CommandWorker() { stop(); }

bool CommandWorker::submit(Call call) {
  if (!is_command(call.name)) return false;
  std::lock_guard lock(mutex_);
  if (!stopping_) {
    queue_.push_back(std::move(call));
    wake_.notify_one();
  }
  return true;
}

void CommandWorker::stop() {
  std::deque<Call> released;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    released.swap(queue_);
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void CommandWorker::run() {
  // Named after what it does, for a debugger and /proc (15 bytes at most).
  pthread_setname_np(pthread_self(), "qiro-commands");
  for (;;) {
    Call call;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      call = std::move(queue_.front());
      queue_.pop_front();
    }
    // The rows answer their bodies' crashes themselves; what escapes them
    // (a task the runtime could not take, which answers its call on the
    // way out) must not end the thread that serves every later call.
    try {
      invoke_handler(std::move(call));
    } catch (...) {
      report_fatal(calyra_app_shared::runtime::detail::panic_message(std::current_exception()));
    }
  }
}

}  // namespace app_lib::surface
