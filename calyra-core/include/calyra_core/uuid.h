// Fresh row identities.
#pragma once

#include <string>

namespace calyra_core {

// A random version-4 UUID as 36 lower-case characters in the groups
// 8-4-4-4-12 ("xxxxxxxx-xxxx-4xxx-[89ab]xxx-xxxxxxxxxxxx"). The bytes come from
// the system's secure random source; a failure of that source is fatal.
std::string new_uuid();

// Whether `text` has exactly that lower-case hyphenated form (any version).
bool is_canonical_uuid(std::string_view text);

}  // namespace calyra_core
