/*
 * Reads a file whole into a string, and replaces a file by writing a temporary one, flushing it
 * and renaming it over the target, so the target's name never leads to half-written content.
 * replace_file_through creates the temporary file and hands its descriptor to finish_replacement,
 * which closes it whatever happens and removes the temporary file on failure. Errors in writing
 * come back as the system's message, while a failed read gives only an empty optional.
 */
#include "calyra_app_shared/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace calyra_app_shared {

std::string system_message(int error) { return std::error_code(error, std::generic_category()).message(); }

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // A failed read (a folder in the file's place, a disk error) throws from
  // the stream's buffer instead of showing in the stream's state.
  try {
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
  } catch (const std::ios_base::failure&) {
    return std::nullopt;
  }
}

calyra::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // One write may take only part: of 10 bytes with n = 4, the next round sends the last 6.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return calyra::unexpected(system_message(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

calyra::expected<void, std::string> replace_file_through(const std::filesystem::path& temp,
                                                      const std::filesystem::path& path, std::string_view bytes,
                                                      mode_t mode, ModeRule rule) {
  // O_EXCL makes an existing temp file an error, and that file stays, since this call did not
  // create it.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return calyra::unexpected(system_message(errno));
  // open masks the mode with the umask (0666 under 022 becomes 0644); fchmod sets the bits as
  // given.
  if (rule == ModeRule::exact && ::fchmod(fd, mode) != 0) {
    // The message is taken first because close and unlink can overwrite errno.
    auto failed = calyra::unexpected(system_message(errno));
    ::close(fd);
    ::unlink(temp.c_str());
    return failed;
  }
  return finish_replacement(fd, temp, path, bytes);
}

calyra::expected<void, std::string> finish_replacement(int fd, const std::filesystem::path& temp,
                                                    const std::filesystem::path& path, std::string_view bytes) {
  auto written = write_all(fd, bytes);
  // Flushed before the rename, or a crash could leave the target's name on a file whose data never
  // reached the disk.
  if (written && ::fsync(fd) != 0) written = calyra::unexpected(system_message(errno));
  if (::close(fd) != 0 && written) written = calyra::unexpected(system_message(errno));
  // rename works only within one filesystem, so temp must lie on the same one as path.
  if (written && ::rename(temp.c_str(), path.c_str()) != 0) written = calyra::unexpected(system_message(errno));
  if (!written) {
    ::unlink(temp.c_str());
    return written;
  }
  // The rename itself reaches the disk with the folder.
  if (const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace calyra_app_shared
