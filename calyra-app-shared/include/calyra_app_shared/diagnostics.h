// The diagnostic log: records of a level, a target (the module writing) and
// a message.
//
// The desktop program installs no sink, so records go nowhere; a test
// installs one to read what was written. With no sink (or one that takes
// only errors), writers skip building their messages: ask enabled() first.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace calyra_app_shared::diagnostics {

enum class Level { Error, Warning, Info, Debug };

struct Record {
  Level level;
  std::string target;
  std::string message;
};

using Sink = std::function<void(const Record&)>;

// Installs the sink (none: records go nowhere) with the highest level it
// takes, and returns the sink it replaces. Safe on any thread.
Sink set_sink(Sink sink, Level max_level = Level::Debug);

// Whether a record of this level would reach a sink.
bool enabled(Level level);

// Hands the record to the sink, if any takes its level.
void write(Level level, std::string_view target, std::string_view message);

}  // namespace calyra_app_shared::diagnostics
