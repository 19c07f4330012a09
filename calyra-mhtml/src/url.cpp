// The basic URL parser of the URL Standard, without state override. It works
// on UTF-8 bytes: every byte of a non-ASCII code point is percent-encoded in
// every set, so a byte-wise walk gives the same result as one by code points.
#include "calyra_mhtml/url.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>

#include "ascii.h"
#include "url_host.h"

namespace calyra_mhtml {
namespace {

// step() handles one byte in the current state, or kEof once the input is used up. A state that
// passes its byte on to the next one decrements p_, because the loop in run() increments it after
// the step; without that the next state would miss a byte.
enum class State {
  SchemeStart, Scheme, NoScheme, SpecialRelativeOrAuthority, PathOrAuthority, Relative, RelativeSlash,
  SpecialAuthoritySlashes, SpecialAuthorityIgnoreSlashes, Authority, Host, Port, File, FileSlash, FileHost,
  PathStart, Path, OpaquePath, Query, Fragment,
};

// Lies outside the 0 to 255 that at() gives for input, so even a zero byte is not taken for the
// end.
constexpr int kEof = -1;

using ascii::is_alpha;
using ascii::is_digit;
using ascii::lower;

// Asked at nearly every byte of a reference, so decided by length first.
bool is_special(std::string_view scheme) {
  switch (scheme.size()) {
    case 2: return scheme == "ws";
    case 3: return scheme == "wss" || scheme == "ftp";
    case 4: return scheme == "http" || scheme == "file";
    case 5: return scheme == "https";
    default: return false;
  }
}

// port() compares against this result. An empty optional equals no number, so a port is kept for
// schemes without a default, file included.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// The percent-encode sets, each a superset of the one before.
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

constexpr bool in_set_by_rule(unsigned char c, EncodeSet set) {
  // Non-ASCII bytes, C0 controls and 0x7F end here, so the cases below sort only printable ASCII.
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::C0Control:
      return false;
    case EncodeSet::Fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery:
      return in_set_by_rule(c, EncodeSet::Query) || c == '\'';
    case EncodeSet::Path:
      // The bar is not in this set, so a segment such as C| reaches is_windows_drive_letter() in
      // path() unescaped.
      return in_set_by_rule(c, EncodeSet::Query) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
    case EncodeSet::Userinfo:
      return in_set_by_rule(c, EncodeSet::Path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
             (c >= '[' && c <= '^') || c == '|';
  }
  return false;
}

// The sets each byte belongs to, one bit per set: every byte of every
// reference is looked up.
constexpr std::array<std::uint8_t, 256> kSets = [] {
  // The enumerators' order gives the bit numbers, 0 to 5. '?' is in Path and Userinfo only, bits 4
  // and 5, so its entry is 0x30. An enumerator added after Userinfo has to become the loop's new
  // upper bound.
  std::array<std::uint8_t, 256> sets{};
  for (int c = 0; c < 256; ++c)
    for (int set = 0; set <= static_cast<int>(EncodeSet::Userinfo); ++set)
      if (in_set_by_rule(static_cast<unsigned char>(c), static_cast<EncodeSet>(set))) sets[c] |= 1u << set;
  return sets;
}();

bool in_set(unsigned char c, EncodeSet set) { return (kSets[c] >> static_cast<int>(set)) & 1u; }

// The percent sign is in none of the sets, so escapes already in the input are not encoded twice.
void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
  if (in_set(c, set)) out += fmt::format("%{:02X}", c);
  else out.push_back(static_cast<char>(c));
}

// Accepts C| as well as C:. path() rewrites the bar when it stores such a first segment of a file
// URL, which is why checks on stored paths use the normalized test below.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && s[1] == ':'; }

bool starts_with_windows_drive_letter(std::string_view s) {
  // The pair counts only if the segment ends after it: C:/x and C|?q qualify, C:x does not.
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }

bool is_double_dot(std::string_view s) {
  // Two bytes can only be the plain form. The escaped forms are lowered first, so .%2E and %2e%2E
  // match too.
  if (s.size() == 2) return s == "..";
  std::string l;
  for (char c : s) l.push_back(lower(c));
  return l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 && is_normalized_windows_drive_letter(url.path[0])) return;
  if (!url.path.empty()) url.path.pop_back();
}

// Leading and trailing C0 controls and spaces go; tabs and newlines anywhere.
std::string clean_input(std::string_view in) {
  std::size_t b = 0, e = in.size();
  while (b < e && static_cast<unsigned char>(in[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(in[e - 1]) <= 0x20) --e;
  std::string out;
  out.reserve(e - b);
  for (std::size_t i = b; i < e; ++i)
    if (in[i] != '\t' && in[i] != '\n' && in[i] != '\r') out.push_back(in[i]);
  return out;
}

// Carries one parse: handlers collect unfinished text in buffer_ and put finished parts into url_.
// run() resets only p_ and moves url_ out, so an object serves for a single run. base_ is not
// owned, may be null and has to outlive the run.
class Parser {
 public:
  Parser(std::string input, const Url* base) : in_(std::move(input)), base_(base) {}

  std::optional<Url> run() {
    // Every byte and then the end of input; a step may move the pointer back.
    for (p_ = 0; p_ <= static_cast<long>(in_.size()); ++p_)
      if (!step()) return std::nullopt;
    return std::move(url_);
  }

 private:
  // The cast keeps bytes from 0x80 up positive, so 0xFF does not turn into kEof.
  int at(long i) const { return i >= 0 && i < static_cast<long>(in_.size()) ? static_cast<unsigned char>(in_[i]) : kEof; }
  // Looks ahead past the current byte without moving p_; rest_from_pointer() includes the current
  // byte.
  std::string_view remaining() const {
    const auto next = static_cast<std::size_t>(p_ + 1);
    return next < in_.size() ? std::string_view(in_).substr(next) : std::string_view();
  }
  std::string_view rest_from_pointer() const {
    return p_ < static_cast<long>(in_.size()) ? std::string_view(in_).substr(static_cast<std::size_t>(p_))
                                             : std::string_view();
  }
  bool special() const { return is_special(url_.scheme); }
  bool special_backslash(int c) const { return special() && c == '\\'; }

  // Needs a base. The relative states that call this are entered only after Scheme or NoScheme has
  // found base_ set.
  void copy_base_authority() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  // Moves to the query or the fragment state when c starts one.
  bool begin_query_or_fragment(int c) {
    if (c == '?') {
      // Set but empty differs from unset: serialize() writes a bare ? for the former and nothing
      // for the latter.
      url_.query = "";
      state_ = State::Query;
    } else if (c == '#') {
      url_.fragment = "";
      state_ = State::Fragment;
    } else {
      return false;
    }
    return true;
  }

  bool step() {
    const int c = at(p_);
    switch (state_) {
      case State::SchemeStart:
        if (is_alpha(c)) {
          buffer_.push_back(lower(c));
          state_ = State::Scheme;
        } else {
          state_ = State::NoScheme;
          --p_;
        }
        return true;
      case State::Scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer_.push_back(lower(c));
        } else if (c == ':') {
          url_.scheme = std::move(buffer_);
          // A moved-from string has an unspecified value, so it is cleared before later states
          // append to it.
          buffer_.clear();
          if (url_.scheme == "file") {
            state_ = State::File;
          } else if (special() && base_ && base_->scheme == url_.scheme) {
            state_ = State::SpecialRelativeOrAuthority;
          } else if (special()) {
            state_ = State::SpecialAuthoritySlashes;
          } else if (remaining().starts_with('/')) {
            state_ = State::PathOrAuthority;
            ++p_;
          } else {
            url_.has_opaque_path = true;
            state_ = State::OpaquePath;
          }
        } else {
          buffer_.clear();
          state_ = State::NoScheme;
          // The text was no scheme after all. The loop increment brings p_ to 0 and NoScheme reads
          // the input again from the start.
          p_ = -1;
        }
        return true;
      case State::NoScheme:
        // Without a scheme a base is required, and a base with an opaque path accepts only a new
        // fragment: against mailto:a, #x gives mailto:a#x and b fails.
        if (!base_ || (base_->has_opaque_path && c != '#')) return false;
        if (base_->has_opaque_path) {
          url_.scheme = base_->scheme;
          url_.has_opaque_path = true;
          url_.opaque_path = base_->opaque_path;
          url_.query = base_->query;
          url_.fragment = "";
          state_ = State::Fragment;
        } else {
          state_ = base_->scheme != "file" ? State::Relative : State::File;
          --p_;
        }
        return true;
      case State::SpecialRelativeOrAuthority:
        if (c == '/' && remaining().starts_with('/')) {
          state_ = State::SpecialAuthorityIgnoreSlashes;
          ++p_;
        } else {
          state_ = State::Relative;
          --p_;
        }
        return true;
      case State::PathOrAuthority:
        if (c == '/') {
          state_ = State::Authority;
        } else {
          state_ = State::Path;
          --p_;
        }
        return true;
      case State::Relative:
        url_.scheme = base_->scheme;
        if (c == '/' || special_backslash(c)) {
          state_ = State::RelativeSlash;
        } else {
          copy_base_authority();
          url_.path = base_->path;
          url_.query = base_->query;
          // At the end of input the copied path and query stand, so an empty reference gives the
          // base without its fragment. A ? replaces the query, a # keeps it, and other text
          // replaces the last path segment: c against /a/b gives /a/c.
          if (!begin_query_or_fragment(c) && c != kEof) {
            url_.query.reset();
            shorten_path(url_);
            state_ = State::Path;
            --p_;
          }
        }
        return true;
      case State::RelativeSlash:
        // Relative has already copied the base's scheme into url_, so special() can be asked here.
        if (special() && (c == '/' || c == '\\')) {
          state_ = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state_ = State::Authority;
        } else {
          copy_base_authority();
          state_ = State::Path;
          --p_;
        }
        return true;
      case State::SpecialAuthoritySlashes:
        state_ = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && remaining().starts_with('/')) ++p_;
        else --p_;
        return true;
      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state_ = State::Authority;
          --p_;
        }
        return true;
      case State::Authority:
        return authority(c);
      case State::Host:
        return host(c);
      case State::Port:
        return port(c);
      case State::File:
        return file(c);
      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state_ = State::FileHost;
        } else {
          if (base_ && base_->scheme == "file") {
            url_.host = base_->host;
            if (!starts_with_windows_drive_letter(rest_from_pointer()) && !base_->path.empty() &&
                is_normalized_windows_drive_letter(base_->path[0]))
              url_.path.push_back(base_->path[0]);
          }
          state_ = State::Path;
          --p_;
        }
        return true;
      case State::FileHost:
        return file_host(c);
      case State::PathStart:
        if (special()) {
          state_ = State::Path;
          if (c != '/' && c != '\\') --p_;
        } else if (!begin_query_or_fragment(c) && c != kEof) {
          state_ = State::Path;
          if (c != '/') --p_;
        }
        return true;
      case State::Path:
        path(c);
        return true;
      case State::OpaquePath:
        if (begin_query_or_fragment(c)) {
          // the path ends here
        } else if (c == ' ') {
          // Only the last space before ? or # is escaped. A bare one there would be trimmed by
          // clean_input() if the URL were parsed again without its query and fragment.
          const auto rest = remaining();
          url_.opaque_path += rest.starts_with('?') || rest.starts_with('#') ? "%20" : " ";
        } else if (c != kEof) {
          append_encoded(url_.opaque_path, static_cast<unsigned char>(c), EncodeSet::C0Control);
        }
        return true;
      case State::Query:
        if (c == '#' || c == kEof) {
          const auto set = special() ? EncodeSet::SpecialQuery : EncodeSet::Query;
          for (char b : buffer_) append_encoded(*url_.query, static_cast<unsigned char>(b), set);
          buffer_.clear();
          if (c == '#') {
            url_.fragment = "";
            state_ = State::Fragment;
          }
        } else {
          buffer_.push_back(static_cast<char>(c));
        }
        return true;
      case State::Fragment:
        if (c != kEof) append_encoded(*url_.fragment, static_cast<unsigned char>(c), EncodeSet::Fragment);
        return true;
    }
    return false;
  }

  // Scans up to an @ or the end of the authority. Text before an @ is credentials; text after the
  // last one is host and port, which is handed back for Host to read.
  bool authority(int c) {
    if (c == '@') {
      // The earlier @ was part of the credentials, so it returns in escaped form: a@b@h gives the
      // user name a%40b.
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      for (char b : buffer_) {
        // Only the first colon separates name and password; in u:p:q@h the password becomes p%3Aq.
        if (b == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        append_encoded(password_token_seen_ ? url_.password : url_.username, static_cast<unsigned char>(b),
                       EncodeSet::Userinfo);
      }
      buffer_.clear();
    } else if (c == kEof || c == '/' || c == '?' || c == '#' || special_backslash(c)) {
      if (at_sign_seen_ && buffer_.empty()) return false;
      p_ -= static_cast<long>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::Host;
    } else {
      buffer_.push_back(static_cast<char>(c));
    }
    return true;
  }

  // Colons inside brackets belong to an IPv6 address, so [::1]:80 is split only at its last colon.
  bool host(int c) {
    if (c == ':' && !inside_brackets_) {
      if (buffer_.empty()) return false;
      if (!(url_.host = url_host::parse_host(buffer_, !special()))) return false;
      buffer_.clear();
      state_ = State::Port;
    } else if (c == kEof || c == '/' || c == '?' || c == '#' || special_backslash(c)) {
      --p_;
      if (special() && buffer_.empty()) return false;
      if (!(url_.host = url_host::parse_host(buffer_, !special()))) return false;
      buffer_.clear();
      state_ = State::PathStart;
    } else {
      if (c == '[') inside_brackets_ = true;
      if (c == ']') inside_brackets_ = false;
      buffer_.push_back(static_cast<char>(c));
    }
    return true;
  }

  bool port(int c) {
    if (is_digit(c)) {
      buffer_.push_back(static_cast<char>(c));
    } else if (c == kEof || c == '/' || c == '?' || c == '#' || special_backslash(c)) {
      if (!buffer_.empty()) {
        unsigned long value = 0;
        for (char d : buffer_) {
          value = value * 10 + static_cast<unsigned long>(d - '0');
          // Tested after each digit, so a long run of digits fails well before value could
          // overflow.
          if (value > 65535) return false;
        }
        const auto port = static_cast<std::uint16_t>(value);
        if (port == default_port(url_.scheme)) url_.port.reset();
        else url_.port = port;
        buffer_.clear();
      }
      state_ = State::PathStart;
      --p_;
    } else {
      return false;
    }
    return true;
  }

  bool file(int c) {
    // NoScheme also leads here, for a reference resolved against a file base, and then the scheme
    // is still empty.
    url_.scheme = "file";
    url_.host = "";
    if (c == '/' || c == '\\') {
      state_ = State::FileSlash;
    } else if (base_ && base_->scheme == "file") {
      url_.host = base_->host;
      url_.path = base_->path;
      url_.query = base_->query;
      if (!begin_query_or_fragment(c) && c != kEof) {
        url_.query.reset();
        // A reference with its own drive, such as C|/x, starts from the root instead of the base's
        // directory.
        if (!starts_with_windows_drive_letter(rest_from_pointer())) shorten_path(url_);
        else url_.path.clear();
        state_ = State::Path;
        --p_;
      }
    } else {
      state_ = State::Path;
      --p_;
    }
    return true;
  }

  bool file_host(int c) {
    if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
      --p_;
      if (is_windows_drive_letter(buffer_)) {
        // The drive letter stays in the buffer and becomes the first segment.
        state_ = State::Path;
      } else if (buffer_.empty()) {
        url_.host = "";
        state_ = State::PathStart;
      } else {
        auto host = url_host::parse_host(buffer_, !special());
        if (!host) return false;
        if (*host == "localhost") host = "";
        url_.host = std::move(host);
        buffer_.clear();
        state_ = State::PathStart;
      }
    } else {
      buffer_.push_back(static_cast<char>(c));
    }
    return true;
  }

  void path(int c) {
    if (c == kEof || c == '/' || special_backslash(c) || c == '?' || c == '#') {
      const bool slash = c == '/' || special_backslash(c);
      // A dot segment that ends the path leaves an empty last segment, so /a/b/.. and /a/. both
      // give /a/. Before a slash nothing is added, as another segment follows.
      if (is_double_dot(buffer_)) {
        shorten_path(url_);
        if (!slash) url_.path.emplace_back();
      } else if (is_single_dot(buffer_)) {
        if (!slash) url_.path.emplace_back();
      } else {
        if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
        url_.path.push_back(std::move(buffer_));
      }
      buffer_.clear();
      begin_query_or_fragment(c);
    } else {
      append_encoded(buffer_, static_cast<unsigned char>(c), EncodeSet::Path);
    }
  }

  std::string in_;
  const Url* base_;
  Url url_;
  State state_ = State::SchemeStart;
  std::string buffer_;
  // Signed, because stepping back from the first byte makes it -1 until the loop increments it.
  long p_ = 0;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
};

}  // namespace

std::optional<Url> parse_url(std::string_view input, const Url* base) {
  return Parser(clean_input(input), base).run();
}

std::string Url::serialize(bool exclude_fragment) const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += '@';
    }
    out += *host;
    if (port) out += fmt::format(":{}", *port);
  }
  if (has_opaque_path) {
    out += opaque_path;
  } else {
    if (!host && path.size() > 1 && path[0].empty()) out += "/.";
    for (const auto& segment : path) out += "/" + segment;
  }
  if (query) out += "?" + *query;
  if (fragment && !exclude_fragment) out += "#" + *fragment;
  return out;
}

}  // namespace calyra_mhtml
