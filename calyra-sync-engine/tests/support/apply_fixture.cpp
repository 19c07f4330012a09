/*
 * Out-of-line helpers for applier tests: spaced timestamps, setup SQL that reports its own errors,
 * and readable values in failed expectations.
 */
#include "support/apply_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace calyra_sync_engine::testing {

std::string fmt_ts(int ms) {
  char buf[32];
  // 1500 gives 10:00:02.500; seconds never carry into minutes, so keep ms within 0 to 58999.
  std::snprintf(buf, sizeof buf, "2024-05-01 10:00:%02d.%03d", 1 + ms / 1000, ms % 1000);
  return buf;
}

void ApplyDb::exec(std::string_view sql) {
  auto r = db_.conn().execute_batch(std::string(sql));
  // Non-fatal: the test body continues after a failed setup.
  if (!r) ADD_FAILURE() << r.error().display() << " in " << sql;
}

}  // namespace calyra_sync_engine::testing

namespace calyra_core {

// GoogleTest finds this by argument-dependent lookup, so it must stay in SqlValue's namespace.
void PrintTo(const SqlValue& v, std::ostream* os) {
  if (v.integer())
    *os << *v.integer();
  else if (v.real())
    *os << *v.real();
  else if (v.text())
    *os << "'" << *v.text() << "'";
  else if (v.blob())
    *os << "blob(" << v.blob()->size() << ")";
  else
    *os << "NULL";
}

}  // namespace calyra_core
