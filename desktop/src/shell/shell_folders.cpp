/*
 * Works out the shell's per-user and installed folders from the environment and the running
 * executable, and creates the web view's private ones. The lookups return nothing when no usable
 * base is found, and the per-user ones do not check that the folder exists.
 */
#include "app_lib/shell/shell_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "app_lib/shell/app_config.h"

namespace app_lib::shell {
namespace {

// Only absolute values count: with XDG_DATA_HOME set to "data" and HOME to "/home/u", the result
// is "/home/u/.local/share".
std::optional<std::filesystem::path> xdg_base(const char* variable, const char* home_fallback) {
  if (const char* value = std::getenv(variable); value && *value == '/') return std::filesystem::path(value);
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') return std::nullopt;
  return std::filesystem::path(home) / home_fallback;
}

std::optional<std::filesystem::path> existing_dir(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return path.lexically_normal();
  return std::nullopt;
}

// mkdir's mode is cut by the umask, so the bits are set once more.
void make_private_dir(const std::filesystem::path& dir) {
  // A folder that already exists goes on to the mode check too, so one left open to others is
  // tightened.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
  struct stat st {};
  // lstat does not follow links, so a symbolic link here fails the directory test and its target's
  // mode is left alone.
  if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 07777) != 0700)
    (void)::chmod(dir.c_str(), 0700);
}

}  // namespace

void make_web_data_dirs(const std::filesystem::path& base) {
  std::error_code ignored;
  std::filesystem::create_directories(base.parent_path(), ignored);
  // Parents come before children, since mkdir makes one level only.
  for (const auto& dir : {base, base / "data", base / "data" / "localstorage", base / "cache"}) make_private_dir(dir);
}

std::optional<std::filesystem::path> shell_data_dir() {
  auto base = xdg_base("XDG_DATA_HOME", ".local/share");
  if (!base) return std::nullopt;
  return *base / kAppIdentifier;
}

std::optional<std::filesystem::path> shell_config_dir() {
  auto base = xdg_base("XDG_CONFIG_HOME", ".config");
  if (!base) return std::nullopt;
  return *base / kAppIdentifier;
}

std::optional<std::filesystem::path> shell_resource_dir() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  auto dir = exe.parent_path();
  // For "/usr/bin/app" this tries "/usr/share/qiro" first, then "/usr/bin/resources".
  if (auto shared = existing_dir(dir / ".." / "share" / "qiro")) return shared;
  return existing_dir(dir / "resources");
}

std::optional<std::filesystem::path> web_data_dir() {
  auto data = shell_data_dir();
  if (!data) return std::nullopt;
  return *data / "webview";
}

}  // namespace app_lib::shell
