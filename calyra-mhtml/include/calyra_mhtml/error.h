// The offline page reader's error value.
#pragma once

#include <cstddef>
#include <string>

namespace calyra_mhtml {

class MhtmlError {
 public:
  enum class Kind { NotParseable, NoHtmlDocument, TooLarge };

  static MhtmlError not_parseable() { return MhtmlError(Kind::NotParseable, 0); }
  static MhtmlError no_html_document() { return MhtmlError(Kind::NoHtmlDocument, 0); }
  // length: the archive's, the finished page's, or that of the first text
  // built while rewriting that went past the output limit.
  static MhtmlError too_large(std::size_t length) { return MhtmlError(Kind::TooLarge, length); }

  Kind kind() const { return kind_; }
  std::size_t length() const { return length_; }  // TooLarge only

  // The text the user is shown, e.g. "converted page is too large (70000000 bytes)".
  std::string display() const;

  bool operator==(const MhtmlError&) const = default;

 private:
  MhtmlError(Kind kind, std::size_t length) : kind_(kind), length_(length) {}
  Kind kind_;
  std::size_t length_;
};

}  // namespace calyra_mhtml
