/*
 * Builds an error's message from its kind, adding the stored byte count or engine text where the
 * kind has one.
 */
#include "calyra_mhtml/error.h"

#include <fmt/format.h>

namespace calyra_mhtml {

std::string MhtmlError::display() const {
  switch (kind_) {
    case Kind::NotParseable:
      return "not a parseable MHTML document";
    case Kind::NoHtmlDocument:
      return "no HTML document found in the MHTML";
    case Kind::TooLarge:
      return fmt::format("converted page is too large ({} bytes)", length_);
    case Kind::PatternEngine:
      return fmt::format("cannot convert the page: pattern engine error: {}", message_);
  }
  // Reached only when kind_ matches no case; without a default, compilers can warn about an
  // unhandled Kind.
  return {};
}

}  // namespace calyra_mhtml
