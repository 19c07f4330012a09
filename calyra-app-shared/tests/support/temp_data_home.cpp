/*
 * Construction points XDG_DATA_HOME at a new directory and destruction puts the earlier value
 * back, so overlapping instances must end in reverse order of creation.
 */
#include "support/temp_data_home.h"

#include <cstdlib>

#include "calyra_core/uuid.h"

namespace calyra_app_shared::testing {

TempDataHome::TempDataHome()
    : root_(std::filesystem::temp_directory_path() / ("qiro-test-" + calyra_core::new_uuid())) {
  std::filesystem::create_directories(root_);
  // Copied before setenv, which may invalidate getenv's pointer.
  if (const char* old = std::getenv("XDG_DATA_HOME")) previous_ = old;
  ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
}

TempDataHome::~TempDataHome() {
  if (previous_) {
    ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::filesystem::path TempDataHome::data_dir(const std::string& store_name) const {
  return root_ / store_name / "data";
}

}  // namespace calyra_app_shared::testing
