// The two commands that hand something to the system's default handler,
// outside the application window:
//
//   open_external_url        a link the page shows, in its handler (the
//                            browser, the mail program, the phone)
//   reveal_extension_folder  a fresh copy of the bundled browser extension
//                            (install_unpacked_extension), opened in the
//                            file manager so that the user can load it
//                            into a browser as an unpacked extension
//
// A link may come from a mail, a note or a saved page synced from another
// device, so only the opener scope's schemes are opened (mailto:, tel:,
// http:, https:); a file: URL or a program's launcher could start a
// program. Anything else answers "Not allowed to open url <url>" and opens
// nothing. A mail link reaches the mail program rebuilt (rebuilt_mailto).
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "app_lib/commands/app_handle.h"
#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"

namespace app_lib::commands {

// A "mailto:" link with only its recipients and the fields "to", "cc",
// "bcc", "subject" and "body" (their names in any letter case, escaped or
// not), in their order and as written; every other field ("attach=" a local
// file among them) and the fragment are dropped. Any other link unchanged.
std::string rebuilt_mailto(std::string_view url);

// Null once the system has been asked to open `url`; the scope's refusal,
// or the opener's error text.
CommandResult<std::monostate> open_external_url(AppHandle& app, std::string url);

// The copy's folder as text (a part of the path that is not UTF-8 becomes
// U+FFFD), once the file manager has been asked to open it. The copy is
// made on the runtime's blocking pool and stays whether or not the opener
// succeeds. Fails with the text of install_unpacked_extension (nothing is
// opened), the opener's error text, or the runtime's text when the copy's
// task crashed.
CommandResult<std::string> reveal_extension_folder(AppHandle& app, AppState& state);

}  // namespace app_lib::commands
