// Reading an archive's bytes with the MIME parser into the part table.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_mhtml/part.h"

namespace calyra_mhtml::archive {

struct Archive {
  std::vector<MhtmlPart> parts;      // one record per part with a body, in the parser's order
  std::optional<std::string> start;  // the top-level "start" parameter, cleaned like a Content-ID
  // The canonical base64 bodies, one after the other, which the records'
  // base64 views read: the parts must not outlive it. Held by pointer so
  // that moving the archive leaves the text where the views point.
  std::unique_ptr<std::string> base64_bodies;
};

// Nothing when the parser returns no message.
std::optional<Archive> read(std::string_view bytes);

// Text without white space at both ends and without every leading "<" and
// every trailing ">".
std::string clean_content_id(std::string_view text);

}  // namespace calyra_mhtml::archive
