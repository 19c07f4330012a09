// Acting as an ordinary user where the tests run as the superuser, who
// reads and writes past every file mode: the tests of a file or folder
// that may not be written make their case as `nobody` there.
#pragma once

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace app_lib::commands::testing {

// Where the tests run as the superuser, the process acts as the ordinary
// user `nobody` from enter() until this ends (glibc switches every thread,
// the command's workers included); for anyone else it changes nothing.
class ActingAsOrdinaryUser {
 public:
  ActingAsOrdinaryUser() {
    if (!is_superuser()) return;
    const passwd* nobody = ::getpwnam("nobody");
    uid_ = nobody ? nobody->pw_uid : 65534;
    gid_ = nobody ? nobody->pw_gid : 65534;
  }
  ~ActingAsOrdinaryUser() { leave(); }
  ActingAsOrdinaryUser(const ActingAsOrdinaryUser&) = delete;
  ActingAsOrdinaryUser& operator=(const ActingAsOrdinaryUser&) = delete;

  bool is_superuser() const { return superuser_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }

  // Why the switch could not be made; empty when made (or not needed).
  std::string enter() {
    if (!superuser_) return {};
    if (::setegid(gid_) != 0) return std::string("as root, but may not act as group nobody: ") + std::strerror(errno);
    if (::seteuid(uid_) != 0) {
      const int error = errno;
      ::setegid(superuser_gid_);
      return std::string("as root, but may not act as user nobody: ") + std::strerror(error);
    }
    entered_ = true;
    return {};
  }

  void leave() {
    if (!std::exchange(entered_, false)) return;
    EXPECT_EQ(::seteuid(0), 0);
    EXPECT_EQ(::setegid(superuser_gid_), 0);
  }

 private:
  const bool superuser_ = ::geteuid() == 0;
  const gid_t superuser_gid_ = ::getegid();
  uid_t uid_ = ::geteuid();
  gid_t gid_ = ::getegid();
  bool entered_ = false;
};

}  // namespace app_lib::commands::testing
