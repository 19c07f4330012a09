// A minimal zip archive of stored (uncompressed) entries: what the account
// export writes and the import reads back. Only archives of that form are
// read; anything else is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devserver {

using ZipEntry = std::pair<std::string, std::string>;  // name, bytes

std::string write_zip(const std::vector<ZipEntry>& entries);
// The entries in archive order; none when the bytes are not such an archive
// (a damaged entry, a compressed one, a wrong checksum).
std::optional<std::vector<ZipEntry>> read_zip(std::string_view bytes);

}  // namespace devserver
