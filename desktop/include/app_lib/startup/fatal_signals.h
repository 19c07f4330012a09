// The process's last-resort reports: std::terminate, the fatal signals
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) and the crashes of runtime
// tasks.
//
//   install_fatal_handlers()  once, at process start. A task's crash is
//                             passed to the fatal-error hook, located where
//                             the runtime caught it. A terminate passes the
//                             active exception's text (its what(), or the
//                             string thrown) to the fatal-error hook, then
//                             aborts. A fatal signal writes
//                             "fatal signal N (NAME)" as a fatal-error report
//                             to standard error and, once the panic log is
//                             installed, to the log, with async-signal-safe
//                             calls only; then the signal is raised again
//                             with its default action (a core, the status).
//   set_signal_log_path(path) the log the signal handler appends to; `path`
//                             must stay valid for the rest of the process.
#pragma once

namespace app_lib::startup {

void install_fatal_handlers();
void set_signal_log_path(const char* path);

}  // namespace app_lib::startup
