// Files read and written whole. A replaced file is written so that readers
// see its old content or the new, never a part of the new: the bytes go to
// a temporary file in the same folder, which is flushed and then renamed
// over the file in one step.
//
// Errors are the system's message for the failed step ("No space left on
// device").
#pragma once

#include <sys/types.h>

#include "calyra_core/expected.h"
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace calyra_app_shared {

// The system's text for an errno value.
std::string system_message(int error);

// The file's bytes; nothing when it cannot be opened or read to its end.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// Writes every byte to `fd`, going on after a short or interrupted write.
calyra::expected<void, std::string> write_all(int fd, std::string_view bytes);

// How a new file gets its mode: through the process's umask, as any new
// file does, or exactly (a replacement that keeps its predecessor's bits).
enum class ModeRule { umask, exact };

// Writes `bytes` into a new file at `temp` (created with `mode`, never over
// an existing file), flushes it to disk, renames it over `path` and flushes
// the folder. `temp` must lie in the folder of `path`. On any failure `temp`
// is removed and `path` keeps what it held.
calyra::expected<void, std::string> replace_file_through(const std::filesystem::path& temp,
                                                      const std::filesystem::path& path, std::string_view bytes,
                                                      mode_t mode, ModeRule rule = ModeRule::umask);

// The same from a temporary file the caller has already created at `temp`
// and opened for writing as `fd` (a caller that gives it its mode itself, or
// writes elsewhere when it cannot be made). Closes `fd`.
calyra::expected<void, std::string> finish_replacement(int fd, const std::filesystem::path& temp,
                                                    const std::filesystem::path& path, std::string_view bytes);

}  // namespace calyra_app_shared
