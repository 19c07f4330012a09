// save_file: the page hands over a file's bytes as the call's raw body, the
// user picks where it goes in the system's save dialog, and the bytes are
// written there.
//
// The request header "x-filename" (percent-encoded UTF-8) only proposes a
// name in the dialog, with one filter for its extension; nothing is written
// without the user's choice, and the header never names a path. The dialog
// and the write run on the runtime's blocking pool.
//
// An existing file is replaced through a temporary file beside it, given
// the file's permission bits and renamed over it once every byte is on the
// disk, so a write that fails (a full disk) leaves the file as it was. Only
// where no temporary file can be made there is the file written in place.
//
// Answers:
//   true                                          the file was written
//   false                                         the dialog was cancelled
//   kNeedsRawBody                                 the call came as JSON; no
//                                                 dialog is shown
//   the runtime's text                            the dialog's task crashed
//   kNotAPath                                     the dialog chose a URL that
//                                                 names no local file
//   "background task failed"                      the write's task crashed
//   the system's message                          the file could not be
//                                                 written
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_lib/commands/app_handle.h"
#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"
#include "app_lib/commands/raw_body.h"

namespace app_lib::commands {

inline constexpr std::string_view kNeedsRawBody = "save_file expects the file bytes as the raw request body";
inline constexpr std::string_view kNotAPath = "URL is not a valid path";
// The name proposed when the header gives none.
inline constexpr std::string_view kDefaultFileName = "export";
// The longest extension that gets a filter.
inline constexpr std::size_t kMaxFilterExtension = 8;

// `request`: the call's raw body, none when the call came as JSON.
CommandResult<bool> save_file(AppHandle& app, AppState& state, std::optional<RawBody> request);

// The name to propose, from the first "x-filename" header (its name in any
// letter case): a value of tabs and the bytes 0x20 to 0x7E only,
// percent-decoded ("%" and two hex digits; any other "%" stays) and read as
// UTF-8 with each ill-formed sequence as U+FFFD, then reduced to a name in
// the dialog's folder: separators and control bytes become spaces, and the
// leading "~", dots and spaces go ("../../a.txt" proposes "a.txt",
// "~/.bashrc" "bashrc"). kDefaultFileName when the header is missing, holds
// another byte or reduces to nothing.
std::string proposed_file_name(const std::vector<std::pair<std::string, std::string>>& headers);

// The name's extension in lower case (ASCII letters only): the text after
// its last "." when that is 1 to kMaxFilterExtension ASCII letters and
// digits; none otherwise (no ".", a trailing ".", other characters).
std::optional<std::string> filter_extension(std::string_view name);

// The dialog for the proposed name: the whole name, and with an extension
// one filter labelled with it in upper case.
SaveDialog save_dialog_for(const std::string& name);

// The chosen location as a local path: a path as it is; a file URL (scheme
// "file", no host or "localhost") as its percent-decoded path; kNotAPath
// for any other URL.
CommandResult<std::filesystem::path> chosen_path(const FileChoice& choice);

// Writes `bytes` to `target` as the file comment says: through a temporary
// file beside it, given an existing file's permission bits, or in place
// where no temporary file can be made. A link is followed to the file it
// names. Fails with the system's message; a failed write through a
// temporary file leaves `target` as it was and no temporary file behind.
CommandResult<void> write_file_replacing(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace app_lib::commands
