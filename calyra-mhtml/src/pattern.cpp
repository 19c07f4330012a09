#include "pattern.h"

#include <cstdio>
#include <cstdlib>

namespace calyra_mhtml {

Pattern::Pattern(std::string_view source) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  // Ill-formed UTF-8 never matches instead of failing a search.
  code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                        PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
  if (!code_) {
    std::fprintf(stderr, "static regex\n");
    std::abort();
  }
  // Without JIT support the interpreter gives the same matches, only slower.
  pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
}

Pattern::~Pattern() { pcre2_code_free(code_); }

std::optional<std::string_view> Match::group(int n) const {
  const PCRE2_SIZE b = ovector_[2 * n], e = ovector_[2 * n + 1];
  if (b == PCRE2_UNSET) return std::nullopt;
  return subject_.substr(b, e - b);
}

Matcher::Matcher(const Pattern& pattern)
    : pattern_(pattern), data_(pcre2_match_data_create_from_pattern(pattern.code(), nullptr)) {
  if (!data_) std::abort();
}

Matcher::~Matcher() { pcre2_match_data_free(data_); }

std::optional<Match> Matcher::find(std::string_view subject, std::size_t offset) {
  const int rc = pcre2_match(pattern_.code(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), offset,
                             0, data_, nullptr);
  if (rc <= 0) return std::nullopt;
  return Match(subject, pcre2_get_ovector_pointer(data_));
}

}  // namespace calyra_mhtml
