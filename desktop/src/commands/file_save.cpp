#include "app_lib/commands/file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "app_lib/shell/asset_protocol.h"
#include "calyra_app_shared/ascii.h"
#include "calyra_app_shared/whole_file.h"
#include "calyra_core/text.h"
#include "calyra_core/try.h"
#include "calyra_core/uuid.h"
#include "calyra_mhtml/url.h"
#include "commands/blocking_pool.h"

namespace app_lib::commands {
namespace {

namespace fs = std::filesystem;
using calyra_app_shared::ascii_lower;
using calyra_app_shared::ascii_upper;
using calyra_app_shared::equals_ignoring_ascii_case;
using calyra_app_shared::is_ascii_alnum;
using calyra_app_shared::system_message;

constexpr std::string_view kFileNameHeader = "x-filename";
// As many links as the system itself follows in one path.
constexpr int kMaxLinkHops = 40;

// A header value as the header rules allow it: tab and visible ASCII.
bool is_visible_ascii(std::string_view value) {
  for (const char c : value) {
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
  }
  return true;
}

// The file a save goes to: a link is followed to what it names (a missing
// file included, which the save then creates), so the link itself stays a
// link. The links are read one by one: resolving the whole path would stop
// at a link to a missing file and hand back the link.
fs::path followed(const fs::path& target) {
  fs::path file = target;
  std::error_code ec;
  for (int hop = 0; hop < kMaxLinkHops && fs::is_symlink(file, ec); ++hop) {
    const fs::path named = fs::read_symlink(file, ec);
    if (ec) break;
    // A relative link names a file beside it; an absolute one replaces the path.
    file = file.parent_path() / named;
  }
  return file;
}

CommandResult<void> write_in_place(const fs::path& file, std::string_view bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(system_message(errno));
  auto written = calyra_app_shared::write_all(fd, bytes);
  if (::close(fd) != 0 && written) return std::unexpected(system_message(errno));
  return written;
}

// The name as a file of the dialog's folder, never a path: each separator
// and control byte (NUL included; a tab stays) becomes a space, and the
// leading "~", dots and spaces go, so "../../a.txt", "~/.bashrc" and ".."
// can neither climb out of the folder nor name the home folder or a hidden
// file. Spaces left at the end go as well.
std::string reduced_to_base_name(std::string name) {
  for (char& c : name) {
    if (c == '/' || c == '\\' || (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) c = ' ';
  }
  const auto start = name.find_first_not_of("~. ");
  if (start == std::string::npos) return {};
  const auto end = name.find_last_not_of(' ');
  return name.substr(start, end + 1 - start);
}

}  // namespace

std::string proposed_file_name(const std::vector<std::pair<std::string, std::string>>& headers) {
  for (const auto& [name, value] : headers) {
    if (!equals_ignoring_ascii_case(name, kFileNameHeader)) continue;
    if (!is_visible_ascii(value)) break;
    std::string decoded = reduced_to_base_name(calyra_core::utf8_lossy(shell::percent_decode(value)));
    if (decoded.empty()) break;
    return decoded;
  }
  return std::string(kDefaultFileName);
}

std::optional<std::string> filter_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view after = name.substr(dot + 1);
  if (after.empty() || after.size() > kMaxFilterExtension) return std::nullopt;
  std::string extension;
  for (const char c : after) {
    if (!is_ascii_alnum(c)) return std::nullopt;
    extension += ascii_lower(c);
  }
  return extension;
}

SaveDialog save_dialog_for(const std::string& name) {
  SaveDialog dialog{name, {}};
  if (auto extension = filter_extension(name)) {
    std::string label;
    for (const char c : *extension) label += ascii_upper(c);
    dialog.filters.push_back(DialogFilter{std::move(label), {std::move(*extension)}});
  }
  return dialog;
}

CommandResult<fs::path> chosen_path(const FileChoice& choice) {
  if (const auto* path = std::get_if<fs::path>(&choice)) return *path;
  const auto url = calyra_mhtml::parse_url(std::get<std::string>(choice));
  const bool local = url && url->scheme == "file" && !url->has_opaque_path &&
                     (!url->host || url->host->empty() || *url->host == "localhost");
  if (!local) return std::unexpected(std::string(kNotAPath));
  std::string path;
  for (const auto& segment : url->path) path += "/" + shell::percent_decode(segment);
  // A NUL byte would cut the path short at the system's door.
  if (path.find('\0') != std::string::npos) return std::unexpected(std::string(kNotAPath));
  return fs::path(path);
}

CommandResult<void> write_file_replacing(const fs::path& target, std::span<const std::uint8_t> bytes) {
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const fs::path file = followed(target);
  struct stat existing {};
  const bool exists = ::stat(file.c_str(), &existing) == 0;
  // A folder, a device or a pipe is no file to replace; the system answers.
  if (exists && !S_ISREG(existing.st_mode)) return write_in_place(file, data);
  // A file the user may not write keeps its protection: a new file renamed
  // over it would replace it all the same.
  if (exists && ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) return write_in_place(file, data);

  const fs::path temp = file.parent_path() / ("." + file.filename().string() + "." + calyra_core::new_uuid() + ".part");
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
  // No temporary file here (a folder the user may not add to, a name too
  // long for one more suffix): the file itself is all there is to write.
  if (fd < 0) return write_in_place(file, data);
  // The exact bits of the file replaced, whatever the process's umask.
  if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(system_message(error));
  }
  return calyra_app_shared::finish_replacement(fd, temp, file, data);
}

CommandResult<bool> save_file(AppHandle& app, AppState& state, std::optional<RawBody> request) {
  if (!request) return std::unexpected(std::string(kNeedsRawBody));
  const SaveDialog dialog = save_dialog_for(proposed_file_name(request->headers));
  LET(choice, detail::on_blocking_pool(state, [&app, &dialog] { return app.save_dialog(dialog); }));
  if (!choice) return false;
  LET(target, chosen_path(*choice));
  TRY(detail::on_blocking_pool(
      state, [&target, &bytes = request->bytes] { return write_file_replacing(target, bytes); },
      detail::kBackgroundTaskFailed));
  return true;
}

}  // namespace app_lib::commands
