// The store flag and the store name.
//
// A packaged installation (a Flatpak sandbox or a Snap) is updated by its
// store and keeps its data apart: its store name is "qiro-store", every
// other run's "qiro". The store name is the application folder of the data
// directory (calyra_core/paths.h), so every caller that names a file of the
// data directory passes store_name().
//
// The flag is computed once per process on first use; concurrent first
// readers wait for it, later ones read the stored value.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace app_lib::commands {

inline constexpr std::string_view kStoreName = "qiro";
inline constexpr std::string_view kPackagedStoreName = "qiro-store";

// What the packaging test looks at, replaceable in tests.
struct PackageProbe {
  std::function<bool(const char* path)> file_exists;
  std::function<std::optional<std::string>(const char* name)> env;
};

// The running system: the file system and the process environment.
PackageProbe system_package_probe();

// True inside a Flatpak sandbox ("/.flatpak-info" exists) or a Snap (SNAP
// set and non-empty). Pure over the probe.
bool detect_packaged_app(const PackageProbe& probe);

// A flag computed at most once from its probe.
class StoreFlag {
 public:
  explicit StoreFlag(PackageProbe probe) : probe_(std::move(probe)) {}
  bool get();

 private:
  PackageProbe probe_;
  std::once_flag once_;
  bool value_ = false;
};

// The process-wide flag over the system probe.
bool is_packaged_app();

// kPackagedStoreName when is_packaged_app(), else kStoreName.
std::string_view store_name();

}  // namespace app_lib::commands
