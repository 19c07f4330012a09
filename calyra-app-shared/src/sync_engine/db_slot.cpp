#include "calyra_app_shared/sync_engine/db_slot.h"

#include <exception>

namespace calyra_app_shared::sync_engine {

DbSlot::Guard::Guard(DbSlot& slot)
    : slot_(&slot), lock_(slot.mutex_), exceptions_at_take_(std::uncaught_exceptions()) {}

DbSlot::Guard::Guard(Guard&& other) noexcept
    : slot_(other.slot_), lock_(std::move(other.lock_)), exceptions_at_take_(other.exceptions_at_take_) {
  other.slot_ = nullptr;
}

DbSlot::Guard::~Guard() {
  // More exceptions in flight than when the lock was taken: this step is
  // being abandoned half-way, and the database may hold part of it.
  if (slot_ != nullptr && lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_take_) {
    slot_->poisoned_ = true;
  }
}

const calyra_core::sql::Connection* DbSlot::Guard::conn() const {
  return slot_->database_ ? &slot_->database_->conn : nullptr;
}

std::optional<std::string> DbSlot::Guard::user_id() const {
  if (!slot_->database_) return std::nullopt;
  return slot_->database_->user_id;
}

std::uint64_t DbSlot::Guard::generation() const { return slot_->generation_.load(); }

void DbSlot::Guard::set_database(OpenDatabase database) {
  slot_->database_.reset();  // the old connection closes before the new one is in
  slot_->database_.emplace(std::move(database));
  ++slot_->generation_;
}

std::optional<OpenDatabase> DbSlot::Guard::clear() {
  std::optional<OpenDatabase> taken = std::move(slot_->database_);
  slot_->database_.reset();
  ++slot_->generation_;
  return taken;
}

DbSlot::Guard DbSlot::lock() { return Guard(*this); }

SharedDbSlot make_db_slot() { return std::make_shared<DbSlot>(); }

calyra::expected<DbSlot::Guard, std::string> lock_db_strict(DbSlot& slot) {
  DbSlot::Guard guard = slot.lock();
  if (slot.is_poisoned()) return calyra::unexpected(std::string(kDbLockPoisoned));
  return guard;
}

}  // namespace calyra_app_shared::sync_engine
