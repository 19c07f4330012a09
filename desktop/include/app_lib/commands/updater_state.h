// The updater's part of the application state: where updates come from,
// the key they must be signed with, the limits of its steps, whether this
// installation updates itself, and the one pending update of the process.
//
// The start-up fills `config` from the application's configuration before
// any command runs; nothing changes it afterwards. The pending update lives
// in memory only and is empty at every start.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app_lib/commands/release_feed.h"
#include "app_lib/shell/app_config.h"

namespace app_lib::commands {

struct UpdateLimits {
  std::chrono::nanoseconds check = std::chrono::seconds(60);
  std::chrono::nanoseconds download = std::chrono::seconds(1800);
  // The largest download kept in memory: far above any installer, and a
  // release host that sends more is stopped instead of filling the memory.
  std::uint64_t download_bytes = std::uint64_t{512} << 20;
};

// The image this installation replaces to update itself: the running
// AppImage, and nothing for a store installation (is_packaged_app) or any
// other one, which its package manager updates.
std::optional<std::filesystem::path> self_updating_image();

struct UpdaterConfig {
  // Release feeds, asked in this order.
  std::vector<std::string> endpoints;
  // Standard base64 of the minisign public-key file.
  std::string pubkey;
  std::string current_version = std::string(shell::kVersion);
  std::string platform = std::string(release_feed::kPlatform);
  UpdateLimits limits;
  std::function<std::optional<std::filesystem::path>()> own_image = self_updating_image;
};

// A found update and the complete download that verified for it.
struct PendingUpdate {
  release_feed::Release release;
  std::string bytes;
};

// The slot of the pending update. Its lock is held only to copy the
// version, store an update or take it: never across network or disk work.
class PendingUpdateSlot {
 public:
  std::optional<std::string> version() const;
  // Replaces what the slot held.
  void store(PendingUpdate update);
  // The content, leaving the slot empty.
  std::optional<PendingUpdate> take();

 private:
  mutable std::mutex mutex_;
  std::optional<PendingUpdate> pending_;
};

struct UpdaterState {
  UpdaterConfig config;
  PendingUpdateSlot pending;
};

}  // namespace app_lib::commands
