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
  if (reference.starts_with("cid:")) return lookup(context.by_content_id, std::string_view(reference).substr(4));
  auto url = parse_url(reference);
  if (!url && context.base) url = parse_url(reference, &*context.base);
  if (!url) return std::nullopt;
  return lookup(context.by_location, url->serialize(true));
}

enum class Body { Text, Bytes, Base64 };

Resolution data_uri(std::string_view content_type, Body kind, std::string_view body, std::size_t limit) {
  const std::string_view mid = kind == Body::Text ? ";charset=utf-8;base64," : ";base64,";
  const std::size_t payload = kind == Body::Base64 ? body.size() : base64::encoded_length(body.size());
  const std::size_t length = 5 + content_type.size() + mid.size() + payload;
  if (length > limit) return std::unexpected(MhtmlError::too_large(length));
  std::string uri;
  uri.reserve(length);
  uri.append("data:").append(content_type).append(mid);
  if (kind == Body::Base64) uri.append(body);
  else base64::append_encoded(uri, body);
  return uri;
}

}  // namespace

Resolution resolve_reference(std::string_view reference, const ResolveContext& context) {
  const auto index = find_part(decode_amp(utf8::trim(reference)), context);
  if (!index || *index >= context.parts.size()) return std::nullopt;
  const MhtmlPart& part = context.parts[*index];
  if (context.rewritten) {
    const auto rewritten = context.rewritten(*index);
    if (!rewritten) return std::unexpected(rewritten.error());
    if (*rewritten) return data_uri(part.content_type, Body::Text, **rewritten, context.limit);
  }
  if (part.text) return data_uri(part.content_type, Body::Text, *part.text, context.limit);
  if (part.base64) return data_uri(part.content_type, Body::Base64, *part.base64, context.limit);
  if (part.bytes) return data_uri(part.content_type, Body::Bytes, *part.bytes, context.limit);
  return std::nullopt;
}

}  // namespace calyra_mhtml
