// Replacing a file so that readers see the old content or the new, never a
// part of the new.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace calyra_app_shared::detail {

// The system's text for an errno value ("No space left on device").
std::string system_message(int error);

// How a new file gets its mode: through the process's umask, as any new
// file does, or exactly (a replacement that keeps its predecessor's bits).
enum class ModeRule { umask, exact };

// Writes `bytes` into a new file at `temp` (created with `mode`, never over
// an existing file), flushes it to disk, renames it over `path` and flushes
// the folder. `temp` must lie in the folder of `path`. On any failure `temp`
// is removed and `path` keeps what it held. Errors are the system's message.
std::expected<void, std::string> replace_file_through(const std::filesystem::path& temp,
                                                      const std::filesystem::path& path, std::string_view bytes,
                                                      mode_t mode, ModeRule rule = ModeRule::umask);

}  // namespace calyra_app_shared::detail
