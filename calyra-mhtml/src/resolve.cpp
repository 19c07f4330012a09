#include "calyra_mhtml/resolve.h"

#include <algorithm>
#include <array>

#include "ascii.h"
#include "base64.h"
#include "utf8.h"

namespace calyra_mhtml {
namespace {

// Only "&amp;" is decoded: references are taken from markup as written.
// A reference without "&" (nearly all) is used where it lies.
std::string_view decode_amp(std::string_view s, std::string& out) {
  if (s.find('&') == std::string_view::npos) return s;
  out.clear();
  for (std::size_t i = 0; i < s.size();) {
    if (s.substr(i, 5) == "&amp;") {
      out.push_back('&');
      i += 5;
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

using ascii::is_alpha;
using ascii::lower;
bool is_scheme_char(char c) { return is_alpha(c) || ascii::is_digit(c) || c == '+' || c == '-' || c == '.'; }

// The length of the scheme and its ":" when text begins like a URL with a
// scheme; 0 otherwise. The URL parser takes such a beginning as the scheme,
// in lower case, whether or not there is a base, so the URL it makes (if
// any) has that scheme.
std::size_t scheme_length(std::string_view text) {
  if (text.empty() || !is_alpha(text[0])) return 0;
  std::size_t i = 1;
  while (i < text.size() && is_scheme_char(text[i])) ++i;
  return i < text.size() && text[i] == ':' ? i + 1 : 0;
}

bool same_scheme(std::string_view reference, std::string_view scheme) {
  if (reference.size() < scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (lower(reference[i]) != scheme[i]) return false;
  return true;
}

// Bytes the URL parser keeps as they are in the path and the query of an
// http or https URL: no percent-encoding, no removal, no backslash.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 'a'; c <= 'z'; ++c) plain[c] = plain[c - 32] = true;
  for (int c = '0'; c <= '9'; ++c) plain[c] = true;
  for (const char c : std::string_view("-._~!$&()*+,;=:@/%?")) plain[static_cast<unsigned char>(c)] = true;
  return plain;
}();

// What each byte means to the walk below. A reference is checked once for
// every link of a sheet, so the common byte (a letter or digit inside a
// segment) costs one table load and one test.
enum PathByte : std::uint8_t { kOrdinary, kNotPlain, kQuery, kSlash, kMaybeDot, kColon };

constexpr std::array<PathByte, 256> kPathByte = [] {
  std::array<PathByte, 256> kinds{};
  for (int c = 0; c < 256; ++c) kinds[c] = kPlain[c] ? kOrdinary : kNotPlain;
  kinds['?'] = kQuery;
  kinds['/'] = kSlash;
  kinds['.'] = kinds['%'] = kMaybeDot;
  kinds[':'] = kColon;
  return kinds;
}();

// Whether a path and query (up to the fragment) are made only of plain
// bytes and hold no dot segment or what may be one (a segment beginning with
// "." or "%"), and, unless colon_allowed, no colon in the first segment
// (where a relative reference may be read as a scheme, or a file path as a
// drive letter): the parser then keeps them byte for byte.
bool plain_path(std::string_view kept, bool colon_allowed) {
  std::size_t i = 0;
  bool segment_start = true;
  bool first_segment = true;
  for (; i < kept.size(); ++i) {
    const PathByte kind = kPathByte[static_cast<unsigned char>(kept[i])];
    if (kind == kOrdinary) {
      segment_start = false;
      continue;
    }
    if (kind == kNotPlain) return false;
    if (kind == kQuery) break;
    if (kind == kSlash) {
      segment_start = true;
      first_segment = i == 0 && first_segment;
      continue;
    }
    if (kind == kMaybeDot && segment_start) return false;
    if (kind == kColon && first_segment && !colon_allowed) return false;
    segment_start = false;
  }
  for (; i < kept.size(); ++i)
    if (!kPlain[static_cast<unsigned char>(kept[i])]) return false;
  return true;
}

// A host the parser keeps as written: lower-case ASCII labels of letters,
// digits and inner hyphens, none of them Punycode, the last not beginning
// with a digit (which may make the host an IPv4 address).
bool plain_host(std::string_view host) {
  if (host.empty() || host.find("xn--") != std::string_view::npos) return false;
  std::size_t label = 0;
  for (std::size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      if (i == label || host[label] == '-' || host[i - 1] == '-') return false;
      if (i == host.size() && host[label] >= '0' && host[label] <= '9') return false;
      label = i + 1;
      continue;
    }
    const char c = host[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

// The serialization, without fragment, that the URL parser gives a
// reference of one of the forms below, made only of plain bytes; nothing for
// any other reference (a scheme-relative, query-only or fragment-only one, a
// dot segment, a port, user info, an unusual host...), which the parser is
// left to:
// - an absolute http, https or file:/// URL already written as the parser
//   serializes it, which is then its own serialization (nearly every link a
//   browser saves);
// - a path relative to an http or https base, or absolute on its host.
std::optional<std::string_view> plain_serialization(std::string_view reference, const std::string* origin,
                                                    const std::string& directory, std::string& out) {
  if (reference.empty() || reference[0] == '?' || reference[0] == '#') return std::nullopt;
  const std::string_view kept = reference.substr(0, reference.find('#'));
  std::string_view rest;
  bool file = false;
  if (kept.starts_with("http://")) {
    rest = kept.substr(7);
  } else if (kept.starts_with("https://")) {
    rest = kept.substr(8);
  } else if (kept.starts_with("file:///")) {
    rest = kept.substr(7);
    file = true;
  } else {
    if (!origin || kept.starts_with("//") || !plain_path(kept, kept[0] == '/')) return std::nullopt;
    out.assign(kept[0] == '/' ? *origin : directory).append(kept);
    return out;
  }
  const std::size_t host_end = file ? 0 : std::min(rest.find_first_of("/?"), rest.size());
  if (!file && !plain_host(rest.substr(0, host_end))) return std::nullopt;
  const std::string_view after = rest.substr(host_end);
  if (after.starts_with("//") || !plain_path(after, !file)) return std::nullopt;
  if (!after.empty() && after[0] == '/') return kept;
  out.assign(kept.substr(0, kept.size() - after.size())).append("/").append(after);
  return out;
}

std::optional<std::size_t> lookup(const PartIndex& index, std::string_view key) {
  const auto it = index.find(key);
  if (it == index.end()) return std::nullopt;
  return it->second;
}

enum class Body { Text, Bytes, Base64 };

// The body a part is inlined with: its rewritten text when it has one.
struct Inlined {
  Body kind;
  std::string_view body;
};

std::optional<Inlined> inlined_body(const MhtmlPart& part, const std::string* rewritten) {
  if (rewritten) return Inlined{Body::Text, *rewritten};
  if (part.text) return Inlined{Body::Text, *part.text};
  if (part.base64) return Inlined{Body::Base64, *part.base64};
  if (part.bytes) return Inlined{Body::Bytes, *part.bytes};
  return std::nullopt;
}

// A body already in base64 is borrowed, not copied: the part table outlives
// every rewrite.
std::expected<DataUriCache::Entry, MhtmlError> data_uri(std::string_view content_type, Inlined inlined,
                                                        std::size_t limit) {
  const std::string_view mid = inlined.kind == Body::Text ? ";charset=utf-8;base64," : ";base64,";
  const std::size_t payload =
      inlined.kind == Body::Base64 ? inlined.body.size() : base64::encoded_length(inlined.body.size());
  const std::size_t length = 5 + content_type.size() + mid.size() + payload;
  if (length > limit) return std::unexpected(MhtmlError::too_large(length));
  DataUriCache::Entry entry;
  entry.head.append("data:").append(content_type).append(mid);
  if (inlined.kind == Body::Base64) entry.borrowed = inlined.body;
  else base64::append_encoded(entry.encoded, inlined.body);
  return entry;
}

}  // namespace

const Resolver::Shortcuts& Resolver::shortcuts() const {
  Shortcuts& s = shortcuts_;
  if (s.ready) return s;
  s.ready = true;
  const auto& base = context_.base;
  if (base && base->host && !base->has_opaque_path && (base->scheme == "http" || base->scheme == "https")) {
    Url origin = *base;
    origin.path.clear();
    origin.query.reset();
    origin.fragment.reset();
    s.origin = origin.serialize();
    s.directory = *s.origin + "/";
    for (std::size_t i = 0; i + 1 < base->path.size(); ++i) s.directory.append(base->path[i]).append("/");
  }
  for (const auto& [key, index] : context_.by_location) {
    const std::size_t length = scheme_length(key);
    if (length == 0) continue;  // never a serialization, so never looked up
    std::string scheme;
    for (const char c : key.substr(0, length)) scheme.push_back(lower(c));
    if (std::find(s.schemes.begin(), s.schemes.end(), scheme) == s.schemes.end()) s.schemes.push_back(scheme);
  }
  return s;
}

std::optional<std::size_t> Resolver::find_part(std::string_view trimmed) const {
  Shortcuts& s = shortcuts_;
  shortcuts();
  const std::string_view reference = decode_amp(trimmed, s.reference);
  // A Content-ID wins; a cid: reference that names none may still be a
  // part's location: browsers save each inline style block as a part of its
  // own located at a cid: URL, with no Content-ID, and link it by that URL.
  if (reference.starts_with("cid:"))
    if (auto found = lookup(context_.by_content_id, reference.substr(4))) return found;
  // A URL with a scheme no location has (data:, mailto:, javascript:, other
  // sites' schemes) names no part; a plain relative reference is joined to
  // the base as the parser would join it.
  if (const std::size_t length = scheme_length(reference); length > 0) {
    const auto has = [&](const std::string& scheme) { return scheme.size() == length && same_scheme(reference, scheme); };
    if (std::none_of(s.schemes.begin(), s.schemes.end(), has)) return std::nullopt;
  }
  if (const auto plain = plain_serialization(reference, s.origin ? &*s.origin : nullptr, s.directory, s.location))
    return lookup(context_.by_location, *plain);
  auto url = parse_url(reference);
  if (!url && context_.base) url = parse_url(reference, &*context_.base);
  if (!url) return std::nullopt;
  return lookup(context_.by_location, url->serialize(true));
}

const DataUriCache::Entry* DataUriCache::find(std::size_t part, bool rewritten) const {
  const auto it = entries_.find(key(part, rewritten));
  return it == entries_.end() ? nullptr : &it->second;
}

const DataUriCache::Entry& DataUriCache::insert(std::size_t part, bool rewritten, Entry entry) {
  return entries_.insert_or_assign(key(part, rewritten), std::move(entry)).first->second;
}

std::expected<const DataUriCache::Entry*, MhtmlError> Resolver::operator()(std::string_view reference) const {
  const auto index = find_part(utf8::trim(reference));
  if (!index || *index >= context_.parts.size()) return nullptr;
  const std::string* rewritten = nullptr;
  if (context_.rewritten) {
    const auto text = context_.rewritten(*index);
    if (!text) return std::unexpected(text.error());
    rewritten = *text;
  }
  DataUriCache& uris = context_.uris ? *context_.uris : own_uris_;
  if (const auto* cached = uris.find(*index, rewritten != nullptr)) {
    if (cached->size() > context_.limit) return std::unexpected(MhtmlError::too_large(cached->size()));
    return cached;
  }
  const MhtmlPart& part = context_.parts[*index];
  const auto inlined = inlined_body(part, rewritten);
  if (!inlined) return nullptr;
  auto entry = data_uri(part.content_type, *inlined, context_.limit);
  if (!entry) return std::unexpected(entry.error());
  return &uris.insert(*index, rewritten != nullptr, std::move(*entry));
}

Resolution resolve_reference(std::string_view reference, const ResolveContext& context) {
  const Resolver resolver(context);  // lends the URI: it must outlive the copy
  const auto uri = resolver(reference);
  if (!uri) return std::unexpected(uri.error());
  if (!*uri) return std::nullopt;
  return (*uri)->head + std::string((*uri)->base64());
}

}  // namespace calyra_mhtml
