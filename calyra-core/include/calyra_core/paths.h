// The per-user data directory and the files below it.
//
// The data directory of a store name ("qiro", or "qiro-store" for a store
// installation) is ${XDG_DATA_HOME}/<store name>/data, with XDG_DATA_HOME
// taken only when absolute and $HOME/.local/share in its place otherwise.
// Below it:
//
//   auth.json and other files kept directly in it     data_file_path
//   users/<user id>.db                                  database_path
//   users/<user id>/pages/<saved page uuid>.mhtml       saved_page_file
//   extension/                                          extension_dir
//
// The user id (from the server's sign-in answer or a stored session) and the
// saved-page uuid (from operations pulled from other devices) become file
// names, so both are checked before any path is built: a user id is
// non-empty and made of ASCII letters, digits, '_' and '-'; a uuid is
// lower-case hyphenated hex (is_canonical_uuid). Anything else is refused
// with "path: invalid user id" or "path: invalid saved page uuid".
//
// The data directory and every folder these functions create in it are the
// owner's alone (0700), whatever the process's umask: the databases hold a
// user's notes, mail and vault keys, and another account on the machine has
// no business listing them. An existing folder with wider bits is narrowed
// when it is next asked for.
//
// Errors are CoreError::Path: "could not resolve project data directory"
// when no home folder is known, otherwise the system's description of the
// failed file-system operation.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "calyra_core/error.h"

namespace calyra_core::paths {

namespace fs = std::filesystem;

inline constexpr mode_t kPrivateDirMode = 0700;
inline constexpr mode_t kPrivateFileMode = 0600;

// Whether `user_id` may name a user's files.
bool is_valid_user_id(std::string_view user_id);

// The data directory of `store_name`; nothing is created.
CoreResult<fs::path> project_data_dir(std::string_view store_name);

// users/<user id>.db in the data directory, after creating "users" and any
// missing parent. The database file itself is left to SQLite.
CoreResult<fs::path> database_path(std::string_view store_name, std::string_view user_id);

// users/<user id>/pages in `data_dir`. Builds the path only.
CoreResult<fs::path> user_pages_dir(const fs::path& data_dir, std::string_view user_id);

// Whether `saved_page_uuid` may name a page's file; "path: invalid saved
// page uuid" otherwise.
CoreResult<void> check_saved_page_uuid(std::string_view saved_page_uuid);

// users/<user id>/pages/<uuid>.mhtml in `data_dir`. Builds the path only.
CoreResult<fs::path> saved_page_file(const fs::path& data_dir, std::string_view user_id,
                                     std::string_view saved_page_uuid);

// extension/ in the data directory, created with any missing parent.
CoreResult<fs::path> extension_dir(std::string_view store_name);

// `file_name` (a plain name chosen by the program, e.g. "auth.json") in the
// data directory, after creating the directory; the file is not touched.
CoreResult<fs::path> data_file_path(std::string_view store_name, std::string_view file_name);

// Narrows what an earlier version (or a wide umask) left readable by others:
// the data directory, "users" and each user's folder to 0700, each
// database with its "-wal", "-shm" and "-journal" companions and
// "auth.json" to 0600. Links are left alone; failures are ignored, since a
// file the program cannot narrow it can still use. Run once at start.
void narrow_data_dir(std::string_view store_name);

// `file` to 0600 when it is a regular file (not a link); nothing otherwise.
void narrow_private_file(const fs::path& file);

// Whether the folder holds anything that is not a folder (a file, or a link
// of any kind) at any depth. A tree of empty folders holds none.
CoreResult<bool> dir_has_files(const fs::path& dir);

// Copies the tree at `from` into `to` (created with missing ancestors),
// replacing existing files; returns the number of files copied. Links are
// copied as the files they point to. Stops at the first error.
CoreResult<std::uint64_t> copy_dir_recursive(const fs::path& from, const fs::path& to);

enum class LegacyMove { NothingMoved, Renamed, Copied };

// Moves the data directory of the program's former name,
// ${XDG_DATA_HOME}/calyra/data, into the data directory of `store_name`,
// once: run at every start, it moves nothing when there is no legacy
// directory or when the current one already holds files. An empty current
// directory is replaced. Errors: "could not resolve legacy data directory",
// "could not resolve project data directory", or a file-system error.
CoreResult<LegacyMove> migrate_legacy_data_dir(std::string_view store_name);

// The file operations of the move, replaceable so that tests can make them
// fail.
struct MoveOps {
  std::function<std::error_code(const fs::path& from, const fs::path& to)> rename;
  std::function<CoreResult<std::uint64_t>(const fs::path& from, const fs::path& to)> copy;
  // Removes a tree; a missing tree is no error.
  std::function<std::error_code(const fs::path& tree)> remove_all;
};

// The real operations: std::filesystem's rename and remove_all, and
// copy_dir_recursive.
MoveOps system_move_ops();

// The move of migrate_legacy_data_dir between two resolved directories.
// When the rename fails (e.g. across volumes) the tree is copied into a
// temporary sibling of `current`, which is renamed into place only once the
// copy is complete, so a failed copy never leaves a partial tree that would
// win over the legacy data at the next start: the partial copy is removed
// and the legacy directory stays as it was. After a copy the legacy
// directory is removed; a failure of that removal is ignored. The move holds
// a lock on the parent of `current`; a start that finds it held by another
// start's move moves nothing and leaves the move to that one.
CoreResult<LegacyMove> move_data_dir(const fs::path& legacy, const fs::path& current, const MoveOps& ops);

}  // namespace calyra_core::paths
