// DbSlot: the database slot, the one lock shared across the program.
//
// It holds the signed-in user's open connection with that user's id, or
// nothing (no user signed in). Command bodies hold its lock for the length
// of a call; the sync engine for each database step, never across a request.
// The application state and the background tasks share it (SharedDbSlot).
//
// The generation changes whenever the content is replaced or emptied
// (Guard::set_database, Guard::clear): a step that noted the generation
// before a request treats a changed one like an empty slot, so work begun
// for one user never lands in the next user's database.
//
// Broken mark: a guard released while an exception unwinds (a crash inside
// a locked step) marks the slot broken, for good. lock_db (services.h) warns
// and hands out the guard anyway; lock_db_strict refuses it for the commands
// that must not go on over a half-done change.
#pragma once

#include <atomic>
#include <cstdint>
#include "calyra_core/expected.h"
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "calyra_core/sqlite.h"

namespace calyra_app_shared::sync_engine {

inline constexpr std::string_view kDbLockPoisoned = "db lock poisoned";

// A user's open database.
struct OpenDatabase {
  calyra_core::sql::Connection conn;
  std::string user_id;
};

class DbSlot {
 public:
  // Holds the slot's lock while it lives. Move-only.
  class Guard {
   public:
    Guard(Guard&& other) noexcept;
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    ~Guard();

    // The open connection, or null when no database is open.
    const calyra_core::sql::Connection* conn() const;
    bool is_open() const { return conn() != nullptr; }
    // The user whose database is open.
    std::optional<std::string> user_id() const;
    std::uint64_t generation() const;
    // Whether this is still the content noted at `generation`, and open.
    bool is_open_at(std::uint64_t generation) const { return is_open() && this->generation() == generation; }

    // Replaces the content (closing any earlier connection); a new
    // generation.
    void set_database(OpenDatabase database);
    // Empties the slot, closing the connection; a new generation. Returns
    // the database taken out, for a caller that closes it its own way.
    std::optional<OpenDatabase> clear();

   private:
    friend class DbSlot;
    Guard(DbSlot& slot);
    DbSlot* slot_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_take_;
  };

  DbSlot() = default;
  DbSlot(const DbSlot&) = delete;
  DbSlot& operator=(const DbSlot&) = delete;

  // Takes the lock, whatever the broken mark (see lock_db and lock_db_strict).
  Guard lock();
  bool is_poisoned() const { return poisoned_.load(); }
  // The current generation, read without the lock.
  std::uint64_t generation() const { return generation_.load(); }

  // Held by a push for its whole length, requests included, so that two
  // passes at once never both send the same pending rows: the later one
  // waits, then sends only what is still unsynced. Taken before, and never
  // while holding, the slot's lock.
  std::unique_lock<std::mutex> lock_push() { return std::unique_lock<std::mutex>(push_mutex_); }

 private:
  std::mutex push_mutex_;
  std::mutex mutex_;
  std::optional<OpenDatabase> database_;      // guarded by mutex_
  std::atomic<std::uint64_t> generation_{0};  // written under mutex_
  std::atomic<bool> poisoned_{false};
};

using SharedDbSlot = std::shared_ptr<DbSlot>;

// A new empty slot.
SharedDbSlot make_db_slot();

// The guard, or kDbLockPoisoned when an earlier crash marked the slot
// broken (tested before anything else, so also for an empty slot).
calyra::expected<DbSlot::Guard, std::string> lock_db_strict(DbSlot& slot);

}  // namespace calyra_app_shared::sync_engine
