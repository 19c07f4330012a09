/*
 * Writes a byte count as a short text with a unit, in steps of 1024.
 */
#include "calyra_app_shared/api/format_bytes.h"

#include <fmt/format.h>

namespace calyra_app_shared::api {

// fmt rounds the exact binary value, an exact tie to even.
std::string format_bytes(std::uint64_t bytes) {
  constexpr std::uint64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
  double x = static_cast<double>(bytes);
  if (bytes >= kGiB) return fmt::format("{:.1f} GB", x / static_cast<double>(kGiB));
  if (bytes >= kMiB) {
    double v = x / static_cast<double>(kMiB);
    // The unrounded value decides: 99.96 still prints as "100.0 MB", 100 as "100 MB".
    return v >= 100 ? fmt::format("{:.0f} MB", v) : fmt::format("{:.1f} MB", v);
  }
  // 2560 bytes are 2.5, a tie, and print as "2 KB".
  if (bytes >= kKiB) return fmt::format("{:.0f} KB", x / static_cast<double>(kKiB));
  return fmt::format("{:.0f} B", x);
}

}  // namespace calyra_app_shared::api
