/*
 * Turns off SQLite's memory statistics; returns false once SQLite is initialized.
 */
#include "calyra_core/sqlite_library.h"

#include <sqlite3.h>

namespace calyra_core::sql {

bool configure_sqlite_library() { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }

}  // namespace calyra_core::sql
