// The process's umask set for one scope: the file-mode tests run under a
// wide one (000) and the usual one (022), since a mode that is right only
// under the usual umask is right by chance.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>

namespace calyra_core::testing {

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

inline constexpr mode_t kTestedUmasks[] = {000, 022};

// The permission bits of `path` itself (a link is not followed).
inline mode_t bits_of(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return static_cast<mode_t>(-1);
  return st.st_mode & 07777;
}

}  // namespace calyra_core::testing
