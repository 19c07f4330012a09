/*
 * Chooses the store name by whether the app runs as a Flatpak or Snap package. The checks go
 * through a replaceable probe, and the process-wide flag runs them once, so later calls get the
 * same name.
 */
#include "app_lib/commands/store.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace app_lib::commands {

namespace {

constexpr const char* kFlatpakInfo = "/.flatpak-info";
constexpr const char* kSnapVariable = "SNAP";

}  // namespace

PackageProbe system_package_probe() {
  return PackageProbe{
      .file_exists =
          [](const char* path) {
            // With an error code, a failed lookup yields false instead of throwing.
            std::error_code ignored;
            return std::filesystem::exists(path, ignored);
          },
      .env = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
      },
  };
}

bool detect_packaged_app(const PackageProbe& probe) {
  if (probe.file_exists(kFlatpakInfo)) return true;
  auto snap = probe.env(kSnapVariable);
  // A variable that is set but empty counts as not packaged.
  return snap && !snap->empty();
}

bool StoreFlag::get() {
  std::call_once(once_, [this] { value_ = detect_packaged_app(probe_); });
  return value_;
}

bool is_packaged_app() {
  static StoreFlag flag(system_package_probe());
  return flag.get();
}

std::string_view store_name() { return is_packaged_app() ? kPackagedStoreName : kStoreName; }

}  // namespace app_lib::commands
