// Short text of a byte count for the storage messages: "0 B", "2 KB",
// "150 MB", "1.0 GB" (binary units; a tie rounds to the even digit).
#pragma once

#include <cstdint>
#include <string>

namespace calyra_app_shared::api {

std::string format_bytes(std::uint64_t bytes);

}  // namespace calyra_app_shared::api
