// Making an HTML text declare the UTF-8 it is now written in.
#pragma once

#include <expected>
#include <string>

#include "calyra_mhtml/error.h"

namespace calyra_mhtml {

// Every charset name of a meta tag becomes "utf-8"; without one, a
// <meta charset="utf-8"> goes right after the first tag whose name begins
// with head, or in front of the text when there is none. Fails with
// PatternEngine when a search cannot be finished.
std::expected<std::string, MhtmlError> declare_utf8(std::string html);

}  // namespace calyra_mhtml
