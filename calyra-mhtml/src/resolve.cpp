#include "calyra_mhtml/resolve.h"

#include "base64.h"
#include "utf8.h"

namespace calyra_mhtml {
namespace {

// Only "&amp;" is decoded: references are taken from markup as written.
std::string decode_amp(std::string_view s) {
  std::string out;
  out.reserve(s.size());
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

std::optional<std::size_t> find_part(const std::string& reference, const ResolveContext& context) {
  const auto lookup = [](const PartIndex& index, std::string_view key) -> std::optional<std::size_t> {
    const auto it = index.find(key);
    if (it == index.end()) return std::nullopt;
    return it->second;
  };
  // A Content-ID wins; a cid: reference that names none may still be a
  // part's location: browsers save each inline style block as a part of its
  // own located at a cid: URL, with no Content-ID, and link it by that URL.
  if (reference.starts_with("cid:"))
    if (auto found = lookup(context.by_content_id, std::string_view(reference).substr(4))) return found;
  auto url = parse_url(reference);
  if (!url && context.base) url = parse_url(reference, &*context.base);
  if (!url) return std::nullopt;
  return lookup(context.by_location, url->serialize(true));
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

const DataUriCache::Entry* DataUriCache::find(std::size_t part, bool rewritten) const {
  const auto it = entries_.find(key(part, rewritten));
  return it == entries_.end() ? nullptr : &it->second;
}

const DataUriCache::Entry& DataUriCache::insert(std::size_t part, bool rewritten, Entry entry) {
  return entries_.insert_or_assign(key(part, rewritten), std::move(entry)).first->second;
}

std::expected<const DataUriCache::Entry*, MhtmlError> Resolver::operator()(std::string_view reference) const {
  const auto index = find_part(decode_amp(utf8::trim(reference)), context_);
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
