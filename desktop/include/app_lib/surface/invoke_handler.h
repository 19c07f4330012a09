// The command surface's entry: the shell hands every command call here.
//
// The 182 names are a fixed table, matched byte for byte after a length
// test (5 to 35 bytes; candidates are only the names of the call's length),
// without allocating, hashing or copying the name. A synchronous command
// reads its arguments, runs its body and replies before invoke_handler
// returns, on the caller's thread. An asynchronous one becomes a task on
// the managed state's runtime; invoke_handler returns at once and the task
// replies when its body ends, in completion order. The window calls it
// from its command worker (command_worker.h), never from its own thread.
//
// An exception escaping a body goes to the fatal-error hook (fatal_hook.h)
// and the call is answered "<command> crashed: <message>".
#pragma once

#include <string>
#include <string_view>

#include "app_lib/surface/call.h"

namespace app_lib::surface {

// True when the name is a command: the call now belongs to it and is
// answered once. False otherwise: the call was released without an answer,
// and the shell rejects it with command_not_found(name).
bool invoke_handler(Call call);

// Whether `name` is one of the 182 commands, and whether it runs as a task.
bool is_command(std::string_view name);
bool is_async_command(std::string_view name);

// "Command <name> not found", the shell's rejection of an unknown name.
std::string command_not_found(std::string_view name);

}  // namespace app_lib::surface
