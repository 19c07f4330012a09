// Rewriting an HTML or CSS text so that every reference that names a part of
// the archive becomes that part's data: URI. The rewrite works with a fixed
// set of patterns, not a parser: what they match is rewritten wherever it
// stands, and everything else is kept byte for byte.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "calyra_mhtml/error.h"
#include "calyra_mhtml/resolve.h"

namespace calyra_mhtml {

// Style blocks, style attributes, srcset attributes, then src, href and
// poster attributes, each pass on the output of the one before. Fails with
// TooLarge when a text it builds goes past the resolver's limit, or when a
// reference does, and with PatternEngine when a search cannot be finished.
std::expected<std::string, MhtmlError> rewrite_html(std::string_view html, const Resolver& resolver);

// url() references, then @import rules with a quoted location.
std::expected<std::string, MhtmlError> rewrite_css(std::string_view css, const Resolver& resolver);

}  // namespace calyra_mhtml
