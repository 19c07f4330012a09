/*
 * Keeps the stop sender and the open failure in slots that lock their own mutex on each call, and
 * signals the stop when the state is destroyed.
 */
#include "app_lib/commands/app_state.h"

#include <utility>

namespace app_lib::commands {

// Sends nothing on the sender it replaces; call stop() first to signal that one.
void StopSlot::replace(StopSender sender) {
  std::lock_guard lock(mutex_);
  sender_ = std::move(sender);
}

// Sends at most once per sender: the slot is emptied afterwards, so a repeated stop does nothing.
void StopSlot::stop() {
  std::lock_guard lock(mutex_);
  if (!sender_) return;
  sender_->send(true);
  sender_.reset();
}

bool StopSlot::holds_sender() const {
  std::lock_guard lock(mutex_);
  return sender_.has_value();
}

void OpenFailureSlot::set(std::optional<std::string> failure) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(failure);
}

std::optional<std::string> OpenFailureSlot::get() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

AppState::AppState(ApiClient api_client, std::shared_ptr<calyra_app_shared::runtime::Runtime> task_runtime,
                   BackgroundTasks background)
    : api(std::move(api_client)),
      db(calyra_app_shared::sync_engine::make_db_slot()),
      runtime(std::move(task_runtime)),
      tasks(std::move(background)) {}

AppState::~AppState() { sync_stop.stop(); }

}  // namespace app_lib::commands
