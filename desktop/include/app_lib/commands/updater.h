// The update commands: check_update finds a newer release in the feed
// (release_feed.h), downloads it at once and keeps it, verified against the
// configured minisign key (minisign.h), as the pending update;
// install_update puts the pending update (or one it checks and downloads
// itself) in place of the running AppImage (appimage.h) and asks the shell
// to restart the program.
//
// An installation that does not update itself (a store's, or any that is
// not an AppImage) never reaches the feed: check_update answers null and
// install_update kPackageManagerUpdates, neither touching the slot.
//
//   step                       limit (UpdateLimits)  text when it passes
//   checking the feed          60 s                  "update check timed out"
//   downloading an update      1800 s                "update download timed out"
//
// Each limit counts from the start of its step, on the runtime's clock. A
// step whose limit passed is abandoned: its transfer stops at its next
// piece and its result is dropped. A download larger than
// UpdateLimits::download_bytes (512 MiB) is stopped there. A failed or
// timed-out download stores nothing; install_update empties the slot
// whether or not its install succeeds.
//
// A download counts only when its signature verifies against the key and
// its trusted comment names the downloaded file ("file:<name>", the last
// segment of the release's address) and that name holds the offered
// version: the key vouches for the bytes, the comment ties them to the
// release, so an older installer offered as a newer version is refused
// (kSignatureRefused and the reason). A feed version that is not newer
// than the running one is no update at all (release_feed.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app_lib/commands/app_handle.h"
#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"

namespace app_lib::commands {

inline constexpr std::string_view kCheckTimedOut = "update check timed out";
inline constexpr std::string_view kDownloadTimedOut = "update download timed out";
inline constexpr std::string_view kPackageManagerUpdates =
    "updates for this installation are delivered by its package manager";
inline constexpr std::string_view kSignatureRefused = "update signature does not verify: ";

// The pending update's version, else the feed's newer release once its
// download has verified and been stored; null when there is none or this
// installation does not update itself.
CommandResult<std::optional<std::string>> check_update(AppHandle& app, AppState& state);

// Installs the pending update, or checks, downloads and installs in one go
// when nothing is pending; then requests the restart and answers null
// (the shell ends the loop, so the page does not act on it). Null without a
// restart when there was nothing to install.
CommandResult<std::monostate> install_update(AppHandle& app, AppState& state);

}  // namespace app_lib::commands
