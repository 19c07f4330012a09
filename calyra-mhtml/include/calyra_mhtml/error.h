// The offline page reader's error value.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace calyra_mhtml {

class MhtmlError {
 public:
  enum class Kind { NotParseable, NoHtmlDocument, TooLarge, PatternEngine };

  static MhtmlError not_parseable() { return MhtmlError(Kind::NotParseable, 0); }
  static MhtmlError no_html_document() { return MhtmlError(Kind::NoHtmlDocument, 0); }
  // length: the archive's, the finished page's, or that of the first text
  // built while rewriting that went past the output limit.
  static MhtmlError too_large(std::size_t length) { return MhtmlError(Kind::TooLarge, length); }
  // A search the pattern engine could not finish (a limit it met, memory it
  // could not get); message is the engine's own text. The conversion ends
  // with it rather than hand back a page whose later references were never
  // looked at.
  static MhtmlError pattern_engine(std::string message) {
    MhtmlError error(Kind::PatternEngine, 0);
    error.message_ = std::move(message);
    return error;
  }

  Kind kind() const { return kind_; }
  std::size_t length() const { return length_; }  // TooLarge only
  const std::string& message() const { return message_; }  // PatternEngine only

  // The text the user is shown, e.g. "converted page is too large (70000000 bytes)"
  // or "cannot convert the page: pattern engine error: match limit exceeded".
  std::string display() const;

  bool operator==(const MhtmlError&) const = default;

 private:
  MhtmlError(Kind kind, std::size_t length) : kind_(kind), length_(length) {}
  Kind kind_;
  std::size_t length_;
  std::string message_;
};

}  // namespace calyra_mhtml
