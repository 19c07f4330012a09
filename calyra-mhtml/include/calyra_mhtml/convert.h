// The offline page reader: a saved page's MHTML archive (RFC 2557) becomes one
// self-contained HTML text in UTF-8, every reference to a part of the archive
// replaced by a data: URI of that part.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "calyra_mhtml/error.h"

namespace calyra_mhtml {

// The longest archive, and the longest page, accepted (64 MiB).
inline constexpr std::size_t MHTML_SIZE_LIMIT = 67'108'864;

// render_mhtml with MHTML_SIZE_LIMIT. Blocking, CPU-bound, and safe to run on
// several threads at once.
std::expected<std::string, MhtmlError> mhtml_to_html(std::string_view archive);

// Converts an archive of at most limit bytes into a page of at most limit
// bytes. Every text built on the way is held to limit as well, so an archive
// whose parts are inlined over and over fails early instead of growing
// without bound.
std::expected<std::string, MhtmlError> render_mhtml(std::string_view archive, std::size_t limit);

}  // namespace calyra_mhtml
