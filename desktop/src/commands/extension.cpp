#include "app_lib/commands/extension.h"

#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "app_lib/commands/store.h"
#include "calyra_app_shared/diagnostics.h"
#include "calyra_app_shared/whole_file.h"
#include "calyra_core/json/reader.h"
#include "calyra_core/paths.h"

namespace app_lib::commands {

namespace fs = std::filesystem;
namespace diagnostics = calyra_app_shared::diagnostics;
namespace json = calyra_core::json;

namespace {

constexpr std::string_view kLogTarget = "app_lib::commands";
constexpr std::string_view kManifestFile = "manifest.json";
constexpr std::string_view kBackgroundFile = "background.js";
constexpr std::string_view kCopyFolder = "chrome";

// One install or refresh at a time: each removes the copy before it copies.
std::mutex& copy_mutex() {
  static std::mutex mutex;
  return mutex;
}

bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool holds_extension(const fs::path& folder) {
  // "background.js" is looked at only once the manifest is there.
  return is_file(folder / kManifestFile) && is_file(folder / kBackgroundFile);
}

// The subfolders of `folder` in listing order; unreadable ones are skipped.
std::vector<fs::path> subfolders(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_ec;
    if (it->is_directory(kind_ec) && !kind_ec) found.push_back(it->path());
  }
  return found;
}

void log(diagnostics::Level level, std::string_view message) {
  if (diagnostics::enabled(level)) diagnostics::write(level, kLogTarget, message);
}

// Whether the copy needs the bundled folder: the bundled manifest has a
// version and the copy's is missing or another one.
bool copy_is_stale(const fs::path& source, const fs::path& target) {
  auto bundled = extension_manifest_version(source);
  if (!bundled) return false;
  auto copied = extension_manifest_version(target);
  return !copied || *copied != *bundled;
}

}  // namespace

std::optional<fs::path> find_extension_source(AppHandle& app) {
  auto root = app.resource_dir();
  if (!root) return std::nullopt;
  std::vector<std::pair<fs::path, int>> stack{{*root, 0}};
  while (!stack.empty()) {
    auto [folder, depth] = std::move(stack.back());
    stack.pop_back();
    if (holds_extension(folder)) return folder;
    if (depth >= kExtensionSearchDepth) continue;
    for (auto& sub : subfolders(folder)) stack.emplace_back(std::move(sub), depth + 1);
  }
  return std::nullopt;
}

CommandResult<fs::path> extension_target_dir() {
  auto dir = calyra_core::paths::extension_dir(store_name());
  if (!dir) return std::unexpected(dir.error().display());
  return *dir / kCopyFolder;
}

std::optional<std::string> extension_manifest_version(const fs::path& folder) {
  auto text = calyra_app_shared::read_whole_file(folder / kManifestFile);
  if (!text) return std::nullopt;
  auto manifest = json::parse_value(*text);
  if (!manifest || !manifest->is_object()) return std::nullopt;
  auto version = manifest->find("version");
  if (version == manifest->end() || !version->is_string()) return std::nullopt;
  return version->get<std::string>();
}

CommandResult<void> copy_dir_replacing(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  const auto status = fs::symlink_status(target, ec);
  if (fs::exists(status)) {
    // A folder (or a link, which goes itself) is removed with everything
    // in it; remove_all would delete a plain file too, which is refused
    // instead, as a folder removal of it would be.
    if (!fs::is_directory(status) && !fs::is_symlink(status)) {
      return std::unexpected(std::make_error_code(std::errc::not_a_directory).message());
    }
    fs::remove_all(target, ec);
    if (ec) return std::unexpected(ec.message());
  }
  auto copied = calyra_core::paths::copy_dir_recursive(source, target);
  if (!copied) return std::unexpected(copied.error().display());
  return {};
}

CommandResult<fs::path> install_unpacked_extension(AppHandle& app) {
  std::lock_guard lock(copy_mutex());
  auto source = find_extension_source(app);
  if (!source) return std::unexpected(std::string(kExtensionNotBundled));
  auto target = extension_target_dir();
  if (!target) return target;
  if (auto copied = copy_dir_replacing(*source, *target); !copied) return std::unexpected(std::move(copied.error()));
  return target;
}

void refresh_unpacked_extension(AppHandle& app) {
  std::lock_guard lock(copy_mutex());
  auto source = find_extension_source(app);
  if (!source) return;
  auto target = extension_target_dir();
  if (!target) {
    log(diagnostics::Level::Warning, "extension dir unavailable: " + target.error());
    return;
  }
  std::error_code ec;
  // No copy for a user who never installed the extension.
  if (!fs::is_directory(*target, ec)) return;
  if (!copy_is_stale(*source, *target)) return;
  if (auto copied = copy_dir_replacing(*source, *target); !copied) {
    log(diagnostics::Level::Warning, "failed to refresh unpacked Chrome extension: " + copied.error());
    return;
  }
  log(diagnostics::Level::Info,
      "refreshed unpacked Chrome extension to " + extension_manifest_version(*target).value_or(""));
}

}  // namespace app_lib::commands
