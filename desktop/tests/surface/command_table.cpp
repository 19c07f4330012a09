/*
 * Cuts a case's key text into words at whitespace and each word at its first colon; empty text
 * gives an empty list.
 */
#include "surface/command_table.h"

#include <sstream>

namespace app_lib::surface::testing {

std::vector<KeyCase> keys_of(const CommandCase& command) {
  std::vector<KeyCase> keys;
  std::istringstream words{std::string(command.keys)};
  std::string word;
  while (words >> word) {
    const auto colon = word.find(':');
    KeyCase key{word.substr(0, colon), word.substr(colon + 1)};
    // "sectionId:i64?" becomes sectionId, i64 and optional.
    if (key.type.ends_with('?')) {
      key.type.pop_back();
      key.optional = true;
    }
    keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace app_lib::surface::testing
