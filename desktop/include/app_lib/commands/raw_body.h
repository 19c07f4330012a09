// RawBody: a command call's raw request body with the request's headers,
// as the shell hands it over. Only save_file takes one; every other command
// reads named JSON arguments.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace app_lib::commands {

struct RawBody {
  std::vector<std::uint8_t> bytes;
  // In the order the request gave them; names as sent (any letter case).
  std::vector<std::pair<std::string, std::string>> headers;
};

}  // namespace app_lib::commands
