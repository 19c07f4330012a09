// The migration texts, in order. Each entry is one SQL batch; a database at
// user_version n has had entries 0..n-1 applied.
#include <vector>

#include "calyra_core/db.h"
#include "migrations/migrations.h"

namespace calyra_core::db {

std::span<const std::string_view> schema_migrations() {
  static const std::vector<std::string_view> all = [] {
    std::vector<std::string_view> v;
    for (auto half : {migrations::first_half(), migrations::second_half()}) v.insert(v.end(), half.begin(), half.end());
    return v;
  }();
  return all;
}

}  // namespace calyra_core::db
