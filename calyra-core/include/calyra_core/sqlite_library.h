// Process-wide settings of the SQLite library.
//
// SQLite takes these only before its first use in the process, so a program
// calls configure_sqlite_library first thing in main, before any connection
// opens.
#pragma once

namespace calyra_core::sql {

// Turns off SQLite's memory statistics, which nothing here reads. With them
// on, every allocation and free inside SQLite takes one global lock: a
// pulled page makes millions of them. Returns false when SQLite is already
// in use, which leaves its defaults in place and changes nothing else.
bool configure_sqlite_library();

}  // namespace calyra_core::sql
