// One part of an MHTML archive, a record of the part table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace calyra_mhtml {

enum class PartKind { Html, Css, Other };

struct MhtmlPart {
  std::string content_type;               // "type/subtype" in lower case, or a default
  std::optional<std::string> location;    // Content-Location, normalised
  std::optional<std::string> content_id;  // Content-ID without white space and angle brackets
  std::optional<std::string> text;        // UTF-8 body of a text part
  std::optional<std::string> bytes;       // raw body of any other part
  PartKind kind = PartKind::Other;
  // A binary body the archive carries as canonical base64 is kept as that
  // text (without line breaks) in place of bytes: inlining needs nothing
  // else, and decoding it only to encode it again is most of the work. The
  // text lies in one store for all such bodies of the archive, which lives as
  // long as the table: a buffer of its own for each of hundreds of images
  // would be taken from the kernel a small page at a time.
  std::optional<std::string_view> base64 = std::nullopt;
};

}  // namespace calyra_mhtml
