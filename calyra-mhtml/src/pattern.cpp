#include "pattern.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "large_text.h"
#include "utf8.h"

namespace calyra_mhtml {

Pattern::Pattern(std::string_view source, std::optional<Anchor> anchor) : anchor_(anchor) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  // Ill-formed UTF-8 never matches instead of failing a search.
  code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                        PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_USE_OFFSET_LIMIT, &error, &offset,
                        nullptr);
  if (!code_) {
    std::fprintf(stderr, "static regex\n");
    std::abort();
  }
  // Without JIT support the interpreter gives the same matches, only slower.
  jit_ = pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) == 0;
}

Pattern::~Pattern() { pcre2_code_free(code_); }

std::optional<std::string_view> Match::group(int n) const {
  const PCRE2_SIZE b = ovector_[2 * n], e = ovector_[2 * n + 1];
  if (b == PCRE2_UNSET) return std::nullopt;
  return subject_.substr(b, e - b);
}

std::uint32_t match_limit_for(std::size_t subject_length) {
  constexpr std::uint32_t kEngineDefault = 10'000'000;
  constexpr std::size_t kStepsPerByte = 4;
  const std::size_t wanted = std::min<std::size_t>(subject_length, UINT32_MAX / kStepsPerByte) * kStepsPerByte;
  return std::max<std::uint32_t>(kEngineDefault, static_cast<std::uint32_t>(wanted));
}

Matcher::Matcher(const Pattern& pattern, std::uint32_t match_limit)
    : pattern_(pattern),
      data_(pcre2_match_data_create_from_pattern(pattern.code(), nullptr)),
      context_(pcre2_match_context_create(nullptr)),
      match_limit_(match_limit) {
  if (!data_ || !context_) std::abort();
}

Matcher::~Matcher() {
  if (jit_stack_) pcre2_jit_stack_free(jit_stack_);
  pcre2_match_context_free(context_);
  pcre2_match_data_free(data_);
}

namespace {

MhtmlError engine_error(int code) {
  PCRE2_UCHAR message[256];
  if (pcre2_get_error_message(code, message, sizeof message) < 0) return MhtmlError::pattern_engine(std::to_string(code));
  return MhtmlError::pattern_engine(reinterpret_cast<const char*>(message));
}

}  // namespace

void Matcher::size_jit_stack(std::size_t subject_length) {
  constexpr std::size_t kStart = 32 * 1024;
  // Texts below a megabyte are searched on the default stack, which spares
  // the many small texts of a page (style attributes) a stack of their own.
  constexpr std::size_t kOwnStackFrom = 1024 * 1024;
  // A byte of stack per byte of text is more than any of the reader's
  // patterns takes; the room is reserved, not committed, until a search
  // uses it.
  constexpr std::size_t kMax = 256 * 1024 * 1024;
  if (subject_length < kOwnStackFrom) return;
  const std::size_t wanted = std::min(subject_length, kMax);
  if (wanted <= jit_stack_size_) return;
  pcre2_jit_stack* stack = pcre2_jit_stack_create(kStart, wanted, nullptr);
  if (!stack) return;  // the stack it has, or the default, stays in use
  if (jit_stack_) pcre2_jit_stack_free(jit_stack_);
  jit_stack_ = stack;
  jit_stack_size_ = wanted;
  pcre2_jit_stack_assign(context_, nullptr, jit_stack_);
}

Found Matcher::find_up_to(std::string_view subject, std::size_t offset, std::size_t last) {
  if (const auto& anchor = pattern_.anchor()) return find_anchored(subject, offset, last, *anchor);
  if (const auto& block = pattern_.block()) return find_block(subject, offset, last, *block);
  return search(subject, offset, last);
}

// The lazy pattern's leftmost match begins at the leftmost open whose first
// close after it has well-formed text before it; with no close after the
// leftmost open there is none after any later one either.
Found Matcher::find_block(std::string_view subject, std::size_t offset, std::size_t last, const LazyBlock& block) {
  if (!open_) open_ = std::make_unique<Matcher>(*block.open, match_limit_);
  if (!close_) close_ = std::make_unique<Matcher>(*block.close, match_limit_);
  const Found open = open_->find_up_to(subject, offset, last);
  if (!open || !*open) return open;
  const std::size_t begin = (*open)->begin(), inner = (*open)->end();
  const Found close = close_->find_up_to(subject, inner, PCRE2_UNSET);
  if (!close || !*close) return close;
  const std::size_t inner_end = (*close)->begin(), end = (*close)->end();
  if (utf8::well_formed_length(subject.substr(inner, inner_end - inner)) != inner_end - inner)
    return search(subject, offset, last);
  const PCRE2_SIZE groups[8] = {begin, end, begin, inner, inner, inner_end, inner_end, end};
  std::copy(std::begin(groups), std::end(groups), block_groups_);
  return Match(subject, block_groups_);
}

// A match that begins in [pos, anchor byte) has its first anchor byte there
// (the name and the white space hold none) and so begins at most lead bytes
// before the white space in front of that byte. The walk back steps over
// every byte that white space may be made of (ASCII white space and any byte
// of a longer character) and stops at the name's last letter, which is none
// of them.
Found Matcher::find_anchored(std::string_view subject, std::size_t offset, std::size_t last, const Anchor& anchor) {
  const auto is_space_byte = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c >= 0x80; };
  const std::size_t until = last == PCRE2_UNSET ? subject.size() : last;
  for (std::size_t pos = offset; pos <= until && pos < subject.size();) {
    const void* hit = std::memchr(subject.data() + pos, anchor.byte, subject.size() - pos);
    if (!hit) return std::nullopt;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - subject.data());
    std::size_t name_end = at;
    while (name_end > pos && is_space_byte(static_cast<unsigned char>(subject[name_end - 1]))) --name_end;
    if (name_end > pos && anchor.ends.find(subject[name_end - 1]) != std::string_view::npos) {
      const std::size_t from = std::max(pos, name_end > anchor.lead ? name_end - anchor.lead : 0);
      if (from > until) return std::nullopt;
      if (auto match = search(subject, from, std::min(at - 1, until)); !match || *match) return match;
    }
    pos = at + 1;
  }
  return std::nullopt;
}

Found Matcher::search(std::string_view subject, std::size_t offset, std::size_t last) {
  const std::uint32_t limit = match_limit_ != kAutoMatchLimit ? match_limit_ : match_limit_for(subject.size());
  pcre2_set_match_limit(context_, limit);
  pcre2_set_depth_limit(context_, limit);
  pcre2_set_offset_limit(context_, last);
  const auto* text = reinterpret_cast<PCRE2_SPTR>(subject.data());
  int rc;
  if (pattern_.jit()) {
    size_jit_stack(subject.size());
    rc = pcre2_jit_match(pattern_.code(), text, subject.size(), offset, 0, data_, context_);
  } else {
    rc = pcre2_match(pattern_.code(), text, subject.size(), offset, 0, data_, context_);
  }
  if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
  // 0 would only say the groups did not all fit, which the match data made
  // from the pattern rules out; any other negative result is an error.
  if (rc < 0) return std::unexpected(engine_error(rc));
  return Match(subject, pcre2_get_ovector_pointer(data_));
}

Found Matcher::find(std::string_view subject, std::size_t offset, const Runs& runs) {
  // The first run that can hold a skipped start at or after offset.
  auto run = std::upper_bound(runs.begin(), runs.end(), offset + kBase64Window - 1,
                              [](std::size_t at, const Span& r) { return at < r.end; });
  for (; run != runs.end(); ++run) {
    if (run->end - run->begin < kBase64Window) continue;
    // No match begins in [begin, skip_end): kBase64Window run bytes follow.
    const std::size_t skip_end = run->end - kBase64Window + 1;
    if (skip_end <= offset) continue;
    if (offset < run->begin)
      if (auto match = find_up_to(subject, offset, run->begin - 1); !match || *match) return match;
    offset = skip_end;
  }
  return find_up_to(subject, offset, PCRE2_UNSET);
}

// A replacement is most often a prefix, a lent data: URI and a suffix: room
// for them at once spares the growing vector two allocations and moves.
constexpr std::size_t kUsualPieces = 3;

Replacement& Replacement::append(std::string_view text) {
  if (pieces_.empty()) pieces_.reserve(kUsualPieces);
  if (pieces_.empty() || !pieces_.back().lent.empty() || pieces_.back().taken) pieces_.emplace_back();
  pieces_.back().owned.append(text);
  size_ += text.size();
  return *this;
}

Replacement& Replacement::take(std::string text) {
  size_ += text.size();
  pieces_.push_back({std::move(text), {}, true});
  return *this;
}

Replacement& Replacement::lend_base64(std::string_view base64) {
  if (base64.empty()) return *this;  // a piece lends text or owns it, never neither
  if (pieces_.empty()) pieces_.reserve(kUsualPieces);
  pieces_.push_back({{}, base64});
  size_ += base64.size();
  return *this;
}

void Replacement::write_to(RunText& out) const {
  for (const auto& piece : pieces_) {
    if (piece.lent.empty()) {
      out.text.append(piece.owned);
      continue;
    }
    std::size_t run = piece.lent.size();
    while (run > 0 && piece.lent[run - 1] == '=') --run;
    out.runs.push_back({out.text.size(), out.text.size() + run});
    out.text.append(piece.lent);
  }
}

RunText splice(const RunText& text, const std::vector<Replaced>& pieces, std::size_t length) {
  const std::string_view in = text.view();
  RunText out;
  reserve_for_writing(out.text, length);
  auto run = text.runs.begin();
  // Copies [from, to) of the text with the parts of the runs inside it.
  const auto copy = [&](std::size_t from, std::size_t to) {
    while (run != text.runs.end() && run->end <= from) ++run;
    for (auto r = run; r != text.runs.end() && r->begin < to; ++r) {
      const std::size_t b = std::max(r->begin, from), e = std::min(r->end, to);
      out.runs.push_back({out.text.size() + (b - from), out.text.size() + (e - from)});
    }
    out.text.append(in.substr(from, to - from));
  };
  std::size_t copied = 0;
  for (const auto& piece : pieces) {
    copy(copied, piece.begin);
    piece.with.write_to(out);
    copied = piece.end;
  }
  copy(copied, in.size());
  return out;
}

}  // namespace calyra_mhtml
