// Perl-syntax patterns (PCRE2, Unicode-aware classes and word boundaries),
// compiled once and shared read-only by every thread.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_mhtml/error.h"

namespace calyra_mhtml {

class Pattern {
 public:
  // Aborts with "static regex" when source does not compile: the patterns are
  // constants of the program.
  explicit Pattern(std::string_view source);
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  const pcre2_code* code() const { return code_; }

 private:
  pcre2_code* code_;
};

// One match of a pattern in a subject.
class Match {
 public:
  Match(std::string_view subject, const PCRE2_SIZE* ovector) : subject_(subject), ovector_(ovector) {}
  std::string_view whole() const { return *group(0); }
  std::size_t begin() const { return ovector_[0]; }
  std::size_t end() const { return ovector_[1]; }
  // Nothing when the group took no part in the match.
  std::optional<std::string_view> group(int n) const;

 private:
  std::string_view subject_;
  const PCRE2_SIZE* ovector_;
};

// The leftmost match at or after offset, if any.
class Matcher {
 public:
  explicit Matcher(const Pattern& pattern);
  ~Matcher();
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;
  std::optional<Match> find(std::string_view subject, std::size_t offset);

 private:
  const Pattern& pattern_;
  pcre2_match_data* data_;
};

// Appends a match's replacement to out; may fail.
template <class F>
concept Replacement = requires(F f, const Match& m, std::string& out) {
  { f(m, out) } -> std::same_as<std::expected<void, MhtmlError>>;
};

// text with every match (left to right, not overlapping) replaced; text
// itself, uncopied, when nothing matches. The replacements are gathered
// first and the output is built once at its final size. Fails with TooLarge
// as soon as the output would grow past limit.
template <Replacement F>
std::expected<std::string, MhtmlError> replace_each(const Pattern& pattern, std::string text, std::size_t limit,
                                                    F&& replacement) {
  struct Piece {
    std::size_t begin, end;
    std::string with;
  };
  std::vector<Piece> pieces;
  std::size_t length = text.size();
  Matcher matcher(pattern);
  for (auto match = matcher.find(text, 0); match;) {
    Piece piece{match->begin(), match->end(), {}};
    if (auto done = replacement(*match, piece.with); !done) return std::unexpected(done.error());
    length = length - (piece.end - piece.begin) + piece.with.size();
    if (length > limit) return std::unexpected(MhtmlError::too_large(length));
    pieces.push_back(std::move(piece));
    // None of the patterns matches an empty text; step on regardless.
    const std::size_t next = match->end() > match->begin() ? match->end() : match->end() + 1;
    match = next <= text.size() ? matcher.find(text, next) : std::nullopt;
  }
  if (pieces.empty()) return text;
  std::string out;
  out.reserve(length);
  std::size_t copied = 0;
  for (const auto& piece : pieces) {
    out.append(text, copied, piece.begin - copied).append(piece.with);
    copied = piece.end;
  }
  out.append(text, copied);
  return out;
}

}  // namespace calyra_mhtml
