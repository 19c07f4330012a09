// read_offline_page: a saved page of a reading list as one self-contained
// HTML text, so that it reads without a network.
//
// The page's MHTML archive is the copy kept on the device
// (users/<user id>/pages/<uuid>.mhtml of the data directory, which the
// offline-cache sweep fills too); when there is none, or it cannot be read,
// the archive is fetched once from the server and stored for the next time
// through the offline cache's writer (a temporary file renamed over the
// copy, so an interrupted write never leaves a damaged copy behind). The
// archive becomes HTML by calyra-mhtml's mhtml_to_html.
//
// Reading the copy, storing a fetched one and the conversion each run on
// the runtime's blocking pool. A stored copy that does not convert answers
// the reader's error without asking the server and is then removed, so the
// next call (or the sweep) fetches it anew; a fetched archive that does not
// convert stays stored, as the server holds it so.
//
// Answers, in the order they are tested:
//   "path: invalid saved page uuid"   a uuid that is not canonical (lower-case
//                                     hyphenated hex): no file, no request
//   "not authenticated"               nobody signed in, a stored copy or not
//   the data directory's error text   "path: could not resolve project data
//                                     directory"
//   kNotSavedOnDevice "(<text>)"      no readable copy and the fetch failed
//   the reader's error text           the archive does not convert
//   the runtime's text                a blocking step crashed
// A fetched archive that cannot be stored is converted all the same.
#pragma once

#include <string>
#include <string_view>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"

namespace app_lib::commands {

inline constexpr std::string_view kNotAuthenticated = "not authenticated";
// Followed by the fetch error's text in parentheses.
inline constexpr std::string_view kNotSavedOnDevice =
    "This article isn't saved on this device yet \u2014 connect to the internet once and it will be kept for "
    "offline reading. (";

CommandResult<std::string> read_offline_page(AppState& state, std::string page_uuid);

}  // namespace app_lib::commands
