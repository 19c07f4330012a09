/*
 * Writes and reads ZIP archives in memory, with entries stored uncompressed. write_zip emits each
 * entry's local header and data while collecting the matching central directory records, then
 * appends that directory and the end record. read_zip walks the local headers from the front and
 * stops at the directory without reading it, checking each entry's CRC on the way. Numbers are
 * little-endian throughout, written by put16 and put32 and read back by get.
 */
#include "zip_archive.h"

#include <array>
#include <cstdint>

namespace devserver {
namespace {

// With the low byte first, this one is written as 50 4B 03 04, so each signature starts with the
// letters "PK".
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfCentral = 0x06054b50;

// The usual reflected CRC-32, one byte at a time through a table built on the first call. The
// register starts as all ones and is inverted at the end, so empty data gives 0.
std::uint32_t crc32(std::string_view data) {
  static const auto kTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    return table;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) crc = kTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// None when the number would run past the end, which lets read_zip detect truncated input. Bytes
// are taken from the highest down: 50 4B with width 2 gives 0x4B, then 0x4B50.
std::optional<std::uint32_t> get(std::string_view bytes, std::size_t at, int width) {
  if (at + static_cast<std::size_t>(width) > bytes.size()) return std::nullopt;
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

}  // namespace

std::string write_zip(const std::vector<ZipEntry>& entries) {
  std::string out;
  std::string central;
  for (const auto& [name, data] : entries) {
    // Taken before the header is written, because the central record must point at the header's
    // first byte. After a first entry with a 5-byte name and 10 bytes of data, the second starts
    // at 30 + 5 + 10 = 45.
    const auto offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = crc32(data);
    const auto size = static_cast<std::uint32_t>(data.size());
    put32(out, kLocalHeader);
    put16(out, 10);  // version needed
    put16(out, 0x0800);  // names in UTF-8
    put16(out, 0);  // stored
    put16(out, 0);
    put16(out, 0x21);  // 1980-01-01
    put32(out, crc);
    // Compressed and uncompressed size are the same number, since the data is stored as it is.
    put32(out, size);
    put32(out, size);
    put16(out, static_cast<std::uint32_t>(name.size()));
    put16(out, 0);
    out += name;
    out += data;

    // Repeats the CRC, sizes and name of the local header; the two copies have to agree for other
    // ZIP readers.
    put32(central, kCentralHeader);
    put16(central, 20);
    put16(central, 10);
    put16(central, 0x0800);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, crc);
    put32(central, size);
    put32(central, size);
    put16(central, static_cast<std::uint32_t>(name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, offset);
    central += name;
  }
  // Must be read before the directory is appended, as the end record gives the place where it
  // starts.
  const auto central_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, kEndOfCentral);
  put16(out, 0);
  put16(out, 0);
  // The count appears twice, for this disk and for the whole archive, which are the same in a
  // single-part file.
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, central_offset);
  put16(out, 0);
  return out;
}

// All or nothing: one damaged or unsupported entry gives none for the whole archive. An archive
// without entries begins with the end record and gives an empty list, while empty input has no
// signature and gives none.
std::optional<std::vector<ZipEntry>> read_zip(std::string_view bytes) {
  std::vector<ZipEntry> entries;
  std::size_t at = 0;
  for (;;) {
    const auto signature = get(bytes, at, 4);
    if (!signature) return std::nullopt;
    if (*signature == kCentralHeader || *signature == kEndOfCentral) break;
    if (*signature != kLocalHeader) return std::nullopt;
    const auto flags = get(bytes, at + 6, 2);
    const auto method = get(bytes, at + 8, 2);
    const auto crc = get(bytes, at + 14, 4);
    const auto size = get(bytes, at + 18, 4);
    const auto stored_size = get(bytes, at + 22, 4);
    const auto name_length = get(bytes, at + 26, 2);
    const auto extra_length = get(bytes, at + 28, 2);
    if (!flags || !method || !crc || !size || !stored_size || !name_length || !extra_length) return std::nullopt;
    // Only what write_zip makes: stored, sizes in the header.
    if (*method != 0 || (*flags & 0x08) || *size != *stored_size) return std::nullopt;
    const std::size_t name_at = at + 30;
    // The fixed header is 30 bytes, and an extra field is skipped even though write_zip leaves it
    // empty. For a 5-byte name and 10 bytes of data at 0, the data starts at 35 and the next
    // header at 45.
    const std::size_t data_at = name_at + *name_length + *extra_length;
    if (data_at + *size > bytes.size()) return std::nullopt;
    std::string data(bytes.substr(data_at, *size));
    if (crc32(data) != *crc) return std::nullopt;
    entries.emplace_back(std::string(bytes.substr(name_at, *name_length)), std::move(data));
    at = data_at + *size;
  }
  return entries;
}

}  // namespace devserver
