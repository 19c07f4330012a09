// Offline copies of saved pages: the one way they are written, and the
// names of the files in a user's pages folder.
//
// A copy is the content of a saved page exactly as the server sent it, kept
// as users/<user id>/pages/<uuid>.mhtml in the data directory (paths.h). It
// is written to a temporary file in the same folder first,
// ".<uuid>.<16 hex digits>.part", which is then renamed over the copy, so a
// reader (and the sweep, which takes an existing file of unknown expected
// size as current) never sees a partial copy: a failed write leaves the old
// copy or none. The temporary name ends in ".part", so the prune never takes
// it for a copy; a leftover of a crashed process is removed by the prune
// once it is kOfflineLeftoverAge old.
//
// Both the offline-cache sweep and the command that reads a page offline
// store their copies through store_offline_copy.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "calyra_core/error.h"

namespace calyra_app_shared::sync_engine {

// How old a leftover temporary file must be before the prune removes it;
// a younger one may belong to a write still under way.
inline constexpr std::chrono::hours kOfflineLeftoverAge{1};

// Stores `bytes` as the copy of the user's saved page in the user's pages
// folder, replacing an earlier copy. The folder is not made here: callers
// make it before they fetch the page, so a folder removed while the page
// was on its way (the account deleted) stays removed and the store fails
// with the system's message for the missing folder. Fails with
// "path: invalid user id" / "path: invalid saved page uuid" before touching
// anything, or with "path: " and the system's message of the failed step;
// after a failure the folder holds the earlier copy, if any, and no
// temporary file.
calyra_core::CoreResult<void> store_offline_copy(const std::filesystem::path& data_dir, std::string_view user_id,
                                                 std::string_view saved_page_uuid, std::string_view bytes);

// Whether `file_name` is the name of a temporary file of store_offline_copy.
bool is_offline_copy_temp_name(std::string_view file_name);

}  // namespace calyra_app_shared::sync_engine
