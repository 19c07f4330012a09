/*
 * Opens links with the system's programs and shows the unpacked extension's folder. A mailto link
 * is rebuilt first, so that only the fields in kMailtoFields reach the mail program.
 */
#include "app_lib/commands/links.h"

#include <algorithm>
#include <array>

#include "app_lib/commands/extension.h"
#include "app_lib/shell/asset_protocol.h"
#include "app_lib/shell/capability.h"
#include "calyra_app_shared/ascii.h"
#include "calyra_core/text.h"
#include "calyra_core/try.h"
#include "commands/blocking_pool.h"

namespace app_lib::commands {
namespace {

constexpr std::string_view kMailto = "mailto:";
// What a mail program may take from a link: who the mail goes to, its
// subject and its text. "attach", "attachment" and the like would have it
// add a local file to the mail.
constexpr std::array<std::string_view, 5> kMailtoFields = {"to", "cc", "bcc", "subject", "body"};

bool is_mailto_field(std::string_view encoded_name) {
  // Decoding and lowercasing come first, so "%53ubject" and "Subject" both match "subject".
  std::string name = shell::percent_decode(encoded_name);
  for (char& c : name) c = calyra_app_shared::ascii_lower(c);
  return std::ranges::find(kMailtoFields, name) != kMailtoFields.end();
}

}  // namespace

std::string rebuilt_mailto(std::string_view url) {
  if (!url.starts_with(kMailto)) return std::string(url);
  std::string_view rest = url.substr(kMailto.size());
  // The fragment goes first, so a "?" after "#" does not start a query.
  rest = rest.substr(0, rest.find('#'));
  const auto question = rest.find('?');
  std::string out = std::string(kMailto) + std::string(rest.substr(0, question));
  if (question == std::string_view::npos) return out;
  char separator = '?';
  std::string_view query = rest.substr(question + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view field = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const auto equals = field.find('=');
    // A field without "=" is dropped, like one whose name is not listed.
    if (equals == std::string_view::npos || !is_mailto_field(field.substr(0, equals))) continue;
    out += separator;
    // The field goes out as it was written, still encoded.
    // "mailto:x?attach=f&subject=Hi&body=Yo#z" becomes "mailto:x?subject=Hi&body=Yo"; the
    // separator changes only after a kept field, so the first one kept gets the "?".
    out += field;
    separator = '&';
  }
  return out;
}

CommandResult<std::monostate> open_external_url(AppHandle& app, std::string url) {
  TRY(shell::check_open_url(url));
  TRY(app.open_with_system(rebuilt_mailto(url)));
  return std::monostate{};
}

CommandResult<std::string> reveal_extension_folder(AppHandle& app, AppState& state) {
  // Installing copies a folder and may wait on another copy's lock, hence the pool. The folder is
  // opened only once the copy has succeeded.
  LET(folder, detail::on_blocking_pool(state, [&app] { return install_unpacked_extension(app); }));
  TRY(app.open_path(folder));
  return calyra_core::utf8_lossy(folder.native());
}

}  // namespace app_lib::commands
