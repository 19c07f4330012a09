// A fresh XDG_DATA_HOME for the test's lifetime, so data directories (and
// "auth.json") land in a temporary folder removed afterwards.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace calyra_app_shared::testing {

class TempDataHome {
 public:
  TempDataHome();
  ~TempDataHome();
  TempDataHome(const TempDataHome&) = delete;
  TempDataHome& operator=(const TempDataHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // <root>/<store name>/data
  std::filesystem::path data_dir(const std::string& store_name) const;

 private:
  std::filesystem::path root_;
  std::optional<std::string> previous_;
};

}  // namespace calyra_app_shared::testing
