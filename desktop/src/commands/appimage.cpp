/*
 * Finds the AppImage named by the environment, replaces it by way of a temporary file in its own
 * folder, and picks the path to restart from.
 */
#include "app_lib/commands/appimage.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "calyra_app_shared/whole_file.h"
#include "calyra_core/uuid.h"

namespace app_lib::commands {

namespace fs = std::filesystem;
namespace files = calyra_app_shared;

namespace {

constexpr std::string_view kAppImageVariable = "APPIMAGE";
constexpr mode_t kModeBits = 07777;

// A name beside the image that no earlier, interrupted update left behind.
fs::path temporary_beside(const fs::path& appimage) {
  return appimage.parent_path() / ("." + appimage.filename().string() + ".update-" + calyra_core::new_uuid());
}

}  // namespace

std::optional<fs::path> running_appimage(const EnvReader& env) {
  const auto named = env(kAppImageVariable.data());
  if (!named || named->empty()) return std::nullopt;
  std::error_code ec;
  // Resolves symbolic links, so an update replaces the image itself rather than a link to it; a
  // missing path sets ec and counts as no image.
  auto path = fs::canonical(*named, ec);
  if (ec || !fs::is_regular_file(path, ec) || ec) return std::nullopt;
  return path;
}

std::expected<void, std::string> replace_appimage(const fs::path& appimage, std::string_view bytes) {
  struct stat old {};
  if (::stat(appimage.c_str(), &old) != 0) return std::unexpected(files::system_message(errno));
  // The new image takes over the old one's permissions, so it stays executable: a st_mode of
  // 0100755 masked with 07777 gives 0755, without the file type.
  return files::replace_file_through(temporary_beside(appimage), appimage, bytes, old.st_mode & kModeBits,
                                     files::ModeRule::exact);
}

fs::path restart_program(const EnvReader& env) { return running_appimage(env).value_or("/proc/self/exe"); }

}  // namespace app_lib::commands
