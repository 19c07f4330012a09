// Perl-syntax patterns (PCRE2, Unicode-aware classes and word boundaries),
// compiled once and shared read-only by every thread, and the rewriting of
// every match of one in a text.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_mhtml/error.h"

namespace calyra_mhtml {

// A byte every match holds, found far faster than the engine finds the
// match's start: the engine is then only run just before each such byte. It
// holds for a pattern whose every match begins with a name of at most lead
// bytes ending in one of the ASCII letters of ends (so not white space and
// not a byte of a longer character), then white space only, then the byte,
// none of which holds the byte. The attribute patterns (name, white space,
// "=") and the url( pattern are of that form; in a style sheet of megabytes
// or a page's text, the engine would otherwise try a match at every "s" or
// "u".
struct Anchor {
  char byte;
  std::size_t lead;
  std::string_view ends;
};

// A pattern of the form open (.*?) close, with the dot matching line breaks,
// searched as open, then the first close after it: what the lazy pattern
// matches when the text between is well-formed UTF-8 (which the dot needs),
// without the engine trying close at every byte of a style sheet of
// megabytes. The pattern itself answers when the text between is not.
struct LazyBlock {
  const class Pattern* open;
  const class Pattern* close;
};

class Pattern {
 public:
  // Aborts with "static regex" when source does not compile: the patterns are
  // constants of the program.
  explicit Pattern(std::string_view source, std::optional<Anchor> anchor = std::nullopt);
  Pattern(std::string_view source, LazyBlock block) : Pattern(source) { block_ = block; }
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  const pcre2_code* code() const { return code_; }
  // Whether the engine compiled the pattern to machine code, which is then
  // matched without the interpreter's checks of every call.
  bool jit() const { return jit_; }
  const std::optional<Anchor>& anchor() const { return anchor_; }
  const std::optional<LazyBlock>& block() const { return block_; }

 private:
  pcre2_code* code_;
  bool jit_ = false;
  std::optional<Anchor> anchor_;
  std::optional<LazyBlock> block_;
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

struct Span {
  std::size_t begin, end;
};

// Runs of base64 characters (A-Z, a-z, 0-9, '+', '/') in a text, in order
// and apart: the payloads of the data: URIs a rewrite put in. Every pattern
// of the reader has, among the first kBase64Window bytes of any match, a byte
// no base64 text holds ('<', '@', '(', '=', a quote or white space), so no
// match begins where that many bytes of a run follow. Searches step over the
// runs instead of reading megabytes of inlined images again, and find what
// they would have found reading them.
using Runs = std::vector<Span>;
inline constexpr std::size_t kBase64Window = 7;

// A text with the runs known in it. The first pass over a document reads
// the document where it lies (borrowed, which must outlive the pass); every
// later text is one a pass made and owns.
struct RunText {
  std::string text;
  Runs runs;
  std::optional<std::string_view> borrowed = std::nullopt;

  std::string_view view() const { return borrowed ? *borrowed : std::string_view(text); }
  // The text as a string of its own, copied only when it is still borrowed.
  std::string take() && { return borrowed ? std::string(*borrowed) : std::move(text); }
};

// The leftmost match, nothing when there is none, or PatternEngine when the
// engine could not finish the search.
using Found = std::expected<std::optional<Match>, MhtmlError>;

// The engine's match and depth limits for a search of a subject, 0 meaning
// "set from the subject's length" (kAutoMatchLimit). The engine's default
// (ten million steps) ends a lazy pattern such as the style block one on a
// block of about ten megabytes, and an unterminated url( token of that size;
// every pattern of the reader takes at most two steps per byte from one
// start, so four per byte, never fewer than the default, lets every search
// of a page within the size limit finish.
inline constexpr std::uint32_t kAutoMatchLimit = 0;
std::uint32_t match_limit_for(std::size_t subject_length);

// The leftmost match at or after offset, if any.
class Matcher {
 public:
  explicit Matcher(const Pattern& pattern, std::uint32_t match_limit = kAutoMatchLimit);
  ~Matcher();
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;
  Found find(std::string_view subject, std::size_t offset, const Runs& runs = {});

 private:
  // The leftmost match beginning in [offset, last].
  Found find_up_to(std::string_view subject, std::size_t offset, std::size_t last);
  // The same, the engine run only just before each anchor byte.
  Found find_anchored(std::string_view subject, std::size_t offset, std::size_t last, const Anchor& anchor);
  Found search(std::string_view subject, std::size_t offset, std::size_t last);
  Found find_block(std::string_view subject, std::size_t offset, std::size_t last, const LazyBlock& block);

  // The compiled code's stack, grown to the subject: the default 32 KiB
  // ends some searches of megabyte texts with a stack limit error.
  void size_jit_stack(std::size_t subject_length);

  const Pattern& pattern_;
  pcre2_match_data* data_;
  pcre2_match_context* context_;
  pcre2_jit_stack* jit_stack_ = nullptr;
  std::size_t jit_stack_size_ = 0;
  std::uint32_t match_limit_;
  std::unique_ptr<Matcher> open_, close_;  // a LazyBlock's, made on first use
  PCRE2_SIZE block_groups_[8] = {};        // the groups of its last match
};

// The text that replaces one match. Pieces are copied in, or lent by
// storage that outlives the rewrite (the base64 of data: URIs built once),
// which is copied only into the finished text.
class Replacement {
 public:
  Replacement& append(std::string_view text);
  Replacement& push_back(char c) { return append(std::string_view(&c, 1)); }
  // A text made for this replacement (a rewritten style sheet), kept as it
  // is rather than copied into a piece.
  Replacement& take(std::string text);
  // Base64 text, whose characters before the padding are a run.
  Replacement& lend_base64(std::string_view base64);
  // The match stays as it stood: most references name no part, and the
  // text around them is then copied as one stretch.
  void keep(const Match& match) { kept_ = true, size_ = match.end() - match.begin(); }
  bool kept() const { return kept_ && pieces_.empty(); }
  std::size_t size() const { return size_; }

  // Appends the replacement to out, adding the runs of its lent pieces.
  void write_to(RunText& out) const;

 private:
  struct Piece {
    std::string owned;
    std::string_view lent;
    bool taken = false;  // appended to no further
  };
  std::vector<Piece> pieces_;
  std::size_t size_ = 0;
  bool kept_ = false;
};

// Appends a match's replacement; may fail.
template <class F>
concept ReplacementOf = requires(F f, const Match& m, Replacement& out) {
  { f(m, out) } -> std::same_as<std::expected<void, MhtmlError>>;
};

struct Replaced {
  std::size_t begin, end;  // the match in the text
  Replacement with;
};

// The text with each span replaced, built once at its final length; runs
// outside the spans move along with the text around them.
RunText splice(const RunText& text, const std::vector<Replaced>& pieces, std::size_t length);

// text with every match (left to right, not overlapping) replaced; text
// itself, uncopied, when nothing matches. The replacements are gathered
// first and the output is built once at its final size. Fails with TooLarge
// as soon as the output would grow past limit, and with PatternEngine when a
// search could not be finished (match_limit as for Matcher).
template <ReplacementOf F>
std::expected<RunText, MhtmlError> replace_each(const Pattern& pattern, RunText text, std::size_t limit,
                                               std::uint32_t match_limit, F&& replacement) {
  std::vector<Replaced> pieces;
  const std::string_view subject = text.view();
  std::size_t length = subject.size();
  Matcher matcher(pattern, match_limit);
  for (Found match = matcher.find(subject, 0, text.runs);; ) {
    if (!match) return std::unexpected(match.error());
    if (!*match) break;
    const Match& m = **match;
    Replaced piece{m.begin(), m.end(), {}};
    if (auto done = replacement(m, piece.with); !done) return std::unexpected(done.error());
    length = length - (piece.end - piece.begin) + piece.with.size();
    if (length > limit) return std::unexpected(MhtmlError::too_large(length));
    if (!piece.with.kept()) pieces.push_back(std::move(piece));
    // None of the patterns matches an empty text; step on regardless.
    const std::size_t next = m.end() > m.begin() ? m.end() : m.end() + 1;
    if (next > subject.size()) break;
    match = matcher.find(subject, next, text.runs);
  }
  if (pieces.empty()) return text;
  return splice(text, pieces, length);
}

}  // namespace calyra_mhtml
