/*
 * Writes the engine's warnings to the diagnostics log under one target and prefix, and takes the
 * database lock for its callers, logging a notice whenever the slot is poisoned.
 */
#include "calyra_app_shared/sync_engine/basics.h"

#include <fmt/format.h>

#include "calyra_app_shared/diagnostics.h"

namespace calyra_app_shared::sync_engine {

bool log_sync_enabled() { return diagnostics::enabled(diagnostics::Level::Warning); }

void log_sync(std::string_view message) {
  if (!log_sync_enabled()) return;
  diagnostics::write(diagnostics::Level::Warning, kLogTarget, fmt::format("[sync] {}", message));
}

DbSlot::Guard lock_db(DbSlot& slot) {
  DbSlot::Guard guard = slot.lock();
  if (slot.is_poisoned()) log_sync(kPoisonRecovered);
  return guard;
}

}  // namespace calyra_app_shared::sync_engine
