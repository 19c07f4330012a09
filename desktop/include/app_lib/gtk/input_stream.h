// Reading a request body stream to its end.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include <gio/gio.h>

namespace app_lib::gtk {

// Every byte of `stream` up to its end, or the stream's error text when a
// read fails partway. A body cut short must never pass for the whole one: a
// call would then act on half its arguments (a file saved short, reported as
// saved). Blocks; the stream stays the caller's.
std::expected<std::vector<std::uint8_t>, std::string> read_to_end(GInputStream* stream);

}  // namespace app_lib::gtk
