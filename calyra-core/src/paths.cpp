#include "calyra_core/paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "calyra_core/uuid.h"

namespace calyra_core::paths {
namespace {

constexpr std::string_view kUnresolvedCurrent = "could not resolve project data directory";
constexpr std::string_view kUnresolvedLegacy = "could not resolve legacy data directory";
constexpr std::string_view kLegacyStoreName = "calyra";

CoreError io_error(const std::error_code& ec) { return CoreError::path(ec.message()); }

std::optional<fs::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  fs::path p(value);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

// The per-user data folder of the freedesktop convention. A relative
// XDG_DATA_HOME is ignored, as the convention asks; a relative HOME is not
// trusted either, since it would put the user's data under whatever folder
// the program was started in.
std::optional<fs::path> user_data_home() {
  if (auto xdg = absolute_env("XDG_DATA_HOME")) return xdg;
  if (auto home = absolute_env("HOME")) return *home / ".local" / "share";
  return std::nullopt;
}

std::optional<fs::path> data_dir_of(std::string_view application) {
  auto home = user_data_home();
  if (!home) return std::nullopt;
  return *home / application / "data";
}

CoreResult<void> create_dirs(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail(io_error(ec));
  return {};
}

// One folder of the data directory, made or narrowed to the owner alone.
// mkdir's mode is cut by the umask, so the bits are set once more; a folder
// another user owns keeps its bits, which only the system may change.
CoreResult<void> private_dir(const fs::path& dir) {
  if (::mkdir(dir.c_str(), kPrivateDirMode) != 0 && errno != EEXIST) {
    return fail(io_error(std::error_code(errno, std::generic_category())));
  }
  (void)::chmod(dir.c_str(), kPrivateDirMode);
  return {};
}

// The data directory's parents as the user's other folders are, then the
// data directory and each folder from it down to `relative` private.
CoreResult<fs::path> data_dir_with(std::string_view store_name, const fs::path& relative) {
  auto dir = project_data_dir(store_name);
  if (!dir) return fail(dir.error());
  if (auto r = create_dirs(dir->parent_path()); !r) return fail(r.error());
  fs::path target = *dir;
  if (auto r = private_dir(target); !r) return fail(r.error());
  for (const auto& part : relative) {
    target /= part;
    if (auto r = private_dir(target); !r) return fail(r.error());
  }
  return target;
}

CoreResult<void> check_user_id(std::string_view user_id) {
  if (!is_valid_user_id(user_id)) return fail(CoreError::path("invalid user id"));
  return {};
}

bool is_folder(const fs::directory_entry& entry, std::error_code& ec) {
  return fs::is_directory(entry.symlink_status(ec));
}

// The sibling folder a copied tree is assembled in before it takes its name.
fs::path copy_staging_dir(const fs::path& current) {
  return current.parent_path() / ("." + current.filename().string() + ".copying");
}

// An exclusive lock on a folder, held by one start's move at a time: two
// starts copying into the one staging folder would each discard the other's
// files, and the first to finish would put an incomplete tree in place and
// remove the legacy data. Released with the object, or when the process
// ends. Where the file system offers no such lock the move runs unlocked.
class MoveLock {
 public:
  explicit MoveLock(const fs::path& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) held_elsewhere_ = errno == EWOULDBLOCK;
  }
  ~MoveLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  MoveLock(const MoveLock&) = delete;
  MoveLock& operator=(const MoveLock&) = delete;

  bool held_elsewhere() const { return held_elsewhere_; }

 private:
  int fd_;
  bool held_elsewhere_ = false;
};

bool exists_followed(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::status(p, ec));
}

}  // namespace

bool is_valid_user_id(std::string_view user_id) {
  if (user_id.empty()) return false;
  for (char c : user_id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

CoreResult<fs::path> project_data_dir(std::string_view store_name) {
  auto dir = data_dir_of(store_name);
  if (!dir) return fail(CoreError::path(std::string(kUnresolvedCurrent)));
  return *dir;
}

CoreResult<fs::path> database_path(std::string_view store_name, std::string_view user_id) {
  if (auto r = check_user_id(user_id); !r) return fail(r.error());
  auto users = data_dir_with(store_name, "users");
  if (!users) return fail(users.error());
  return *users / (std::string(user_id) + ".db");
}

CoreResult<fs::path> user_pages_dir(const fs::path& data_dir, std::string_view user_id) {
  if (auto r = check_user_id(user_id); !r) return fail(r.error());
  return data_dir / "users" / user_id / "pages";
}

CoreResult<void> check_saved_page_uuid(std::string_view saved_page_uuid) {
  if (!is_canonical_uuid(saved_page_uuid)) return fail(CoreError::path("invalid saved page uuid"));
  return {};
}

CoreResult<fs::path> saved_page_file(const fs::path& data_dir, std::string_view user_id,
                                     std::string_view saved_page_uuid) {
  if (auto r = check_saved_page_uuid(saved_page_uuid); !r) return fail(r.error());
  auto pages = user_pages_dir(data_dir, user_id);
  if (!pages) return fail(pages.error());
  return *pages / (std::string(saved_page_uuid) + ".mhtml");
}

CoreResult<fs::path> extension_dir(std::string_view store_name) { return data_dir_with(store_name, "extension"); }

CoreResult<fs::path> data_file_path(std::string_view store_name, std::string_view file_name) {
  auto dir = data_dir_with(store_name, {});
  if (!dir) return fail(dir.error());
  return *dir / file_name;
}

void narrow_private_file(const fs::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if ((st.st_mode & 07777) != kPrivateFileMode) (void)::chmod(file.c_str(), kPrivateFileMode);
}

void narrow_data_dir(std::string_view store_name) {
  auto users = data_dir_with(store_name, "users");
  if (!users) return;
  std::error_code ec;
  for (fs::directory_iterator it(*users, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.ends_with(".db") || name.ends_with(".db-wal") || name.ends_with(".db-shm") ||
        name.ends_with(".db-journal")) {
      narrow_private_file(it->path());
    } else if (it->is_directory(ec) && !it->is_symlink(ec)) {
      (void)::chmod(it->path().c_str(), kPrivateDirMode);
    }
  }
  if (auto dir = project_data_dir(store_name)) {
    for (const char* name : {"auth.json"}) narrow_private_file(*dir / name);
  }
}

CoreResult<bool> dir_has_files(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return fail(io_error(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const bool folder = is_folder(*it, ec);
    if (ec) return fail(io_error(ec));
    if (!folder) return true;
    auto inner = dir_has_files(it->path());
    if (!inner || *inner) return inner;
  }
  if (ec) return fail(io_error(ec));
  return false;
}

CoreResult<std::uint64_t> copy_dir_recursive(const fs::path& from, const fs::path& to) {
  if (auto r = create_dirs(to); !r) return fail(r.error());
  std::error_code ec;
  fs::directory_iterator it(from, ec);
  if (ec) return fail(io_error(ec));
  std::uint64_t copied = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const auto target = to / it->path().filename();
    const bool folder = is_folder(*it, ec);
    if (ec) return fail(io_error(ec));
    if (folder) {
      auto inner = copy_dir_recursive(it->path(), target);
      if (!inner) return inner;
      copied += *inner;
    } else {
      fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
      if (ec) return fail(io_error(ec));
      ++copied;
    }
  }
  if (ec) return fail(io_error(ec));
  return copied;
}

MoveOps system_move_ops() {
  return MoveOps{
      .rename =
          [](const fs::path& from, const fs::path& to) {
            std::error_code ec;
            fs::rename(from, to, ec);
            return ec;
          },
      .copy = copy_dir_recursive,
      .remove_all =
          [](const fs::path& tree) {
            std::error_code ec;
            fs::remove_all(tree, ec);
            return ec;
          },
  };
}

CoreResult<LegacyMove> move_data_dir(const fs::path& legacy, const fs::path& current, const MoveOps& ops) {
  if (!exists_followed(legacy)) return LegacyMove::NothingMoved;
  if (auto r = create_dirs(current.parent_path()); !r) return fail(r.error());
  const MoveLock lock(current.parent_path());
  if (lock.held_elsewhere()) return LegacyMove::NothingMoved;  // another start is moving it
  // A start that finished since the first look has moved it already.
  if (!exists_followed(legacy)) return LegacyMove::NothingMoved;

  std::error_code ec;
  const auto current_status = fs::symlink_status(current, ec);
  if (fs::exists(current_status)) {
    auto has_files = dir_has_files(current);
    if (!has_files) return fail(has_files.error());
    if (*has_files) return LegacyMove::NothingMoved;  // the current data win
    if (auto err = ops.remove_all(current)) return fail(io_error(err));
  }

  if (!ops.rename(legacy, current)) return LegacyMove::Renamed;

  const auto staging = copy_staging_dir(current);
  if (auto err = ops.remove_all(staging)) return fail(io_error(err));  // left by an interrupted copy
  auto copied = ops.copy(legacy, staging);
  if (!copied) {
    (void)ops.remove_all(staging);
    return fail(copied.error());
  }
  if (auto err = ops.rename(staging, current)) {
    (void)ops.remove_all(staging);
    return fail(io_error(err));
  }
  (void)ops.remove_all(legacy);
  return LegacyMove::Copied;
}

CoreResult<LegacyMove> migrate_legacy_data_dir(std::string_view store_name) {
  auto legacy = data_dir_of(kLegacyStoreName);
  if (!legacy) return fail(CoreError::path(std::string(kUnresolvedLegacy)));
  auto current = project_data_dir(store_name);
  if (!current) return fail(current.error());
  return move_data_dir(*legacy, *current, system_move_ops());
}

}  // namespace calyra_core::paths
