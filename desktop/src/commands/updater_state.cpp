/*
 * Keeps one pending update in a mutex-guarded slot, where storing replaces the previous one and
 * taking empties it, and finds the AppImage that can update itself, which a packaged app never
 * has.
 */
#include "app_lib/commands/updater_state.h"

#include <utility>

#include "app_lib/commands/appimage.h"
#include "app_lib/commands/store.h"

namespace app_lib::commands {

std::optional<std::filesystem::path> self_updating_image() {
  if (is_packaged_app()) return std::nullopt;
  return running_appimage(system_package_probe().env);
}

std::optional<std::string> PendingUpdateSlot::version() const {
  std::lock_guard lock(mutex_);
  if (!pending_) return std::nullopt;
  return pending_->release.version;
}

void PendingUpdateSlot::store(PendingUpdate update) {
  std::optional<PendingUpdate> replaced;
  std::lock_guard lock(mutex_);
  // The old download is freed after the lock is released.
  replaced = std::exchange(pending_, std::move(update));
}

std::optional<PendingUpdate> PendingUpdateSlot::take() {
  std::lock_guard lock(mutex_);
  // std::exchange leaves the slot empty, so a second take gets std::nullopt.
  return std::exchange(pending_, std::nullopt);
}

}  // namespace app_lib::commands
