#include "archive.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "ascii.h"
#include "base64.h"
#include "large_text.h"
#include "calyra_mhtml/url.h"
#include "utf8.h"

namespace calyra_mhtml::archive {
namespace {

struct GObjectUnref {
  void operator()(void* p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using Owned = std::unique_ptr<T, GObjectUnref>;

void init_gmime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// The value of the last header with this name (compared without case).
std::optional<std::string> last_header(GMimeObject* object, const char* name) {
  GMimeHeaderList* headers = g_mime_object_get_header_list(object);
  std::optional<std::string> value;
  const int count = g_mime_header_list_get_count(headers);
  for (int i = 0; i < count; ++i) {
    GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
    if (g_ascii_strcasecmp(g_mime_header_get_name(header), name) != 0) continue;
    const char* v = g_mime_header_get_value(header);
    value = v ? v : "";
  }
  return value;
}

// "type/subtype" in lower case (the type alone without a subtype); nothing
// without a readable Content-Type. The parser passes header bytes through as
// they are, and the type goes into the page as part of a data: URI, so bytes
// that are no UTF-8 are replaced to keep the page UTF-8 text.
std::optional<std::string> media_type(GMimeObject* object) {
  if (!last_header(object, "Content-Type")) return std::nullopt;
  GMimeContentType* type = g_mime_object_get_content_type(object);
  if (!type) return std::nullopt;
  const char* main = g_mime_content_type_get_media_type(type);
  const char* sub = g_mime_content_type_get_media_subtype(type);
  std::string joined = main ? main : "";
  if (sub && *sub) joined.append("/").append(sub);
  if (joined.empty()) return std::nullopt;
  return utf8::repair(lower_ascii(std::move(joined)));
}

bool is_utf8_charset(std::string_view charset) {
  const std::string c = lower_ascii(std::string(charset));
  return c == "utf-8" || c == "utf8" || c == "us-ascii" || c == "ascii";
}

std::optional<std::string_view> encoded_text(GMimeDataWrapper* content);

using ascii::hex_value;

// Quoted-printable decoded straight into the body, giving what GMime's own
// decoder gives (a soft line break after "=" with LF or CRLF is dropped, an
// "=" not followed by two hex digits is kept with what follows, an "=" that
// the text ends in is dropped), with the runs between the "=" copied whole.
std::string decode_quoted_printable(std::string_view in) {
  std::string out;
  reserve_for_writing(out, in.size());
  out.resize_and_overwrite(in.size(), [&](char* buffer, std::size_t) {
    char* to = buffer;
    const char* from = in.data();
    const char* end = from + in.size();
    while (from < end) {
      const auto* sign = static_cast<const char*>(std::memchr(from, '=', static_cast<std::size_t>(end - from)));
      const char* stop = sign ? sign : end;
      std::memcpy(to, from, static_cast<std::size_t>(stop - from));
      to += stop - from;
      if (!sign || end - sign < 2) break;
      const auto first = static_cast<unsigned char>(sign[1]);
      if (first == '\n') {
        from = sign + 2;
        continue;
      }
      if (end - sign < 3) break;
      const auto second = static_cast<unsigned char>(sign[2]);
      if (hex_value(first) >= 0 && hex_value(second) >= 0) {
        *to++ = static_cast<char>(hex_value(first) << 4 | hex_value(second));
      } else if (!(first == '\r' && second == '\n')) {
        std::memcpy(to, sign, 3);
        to += 3;
      }
      from = sign + 3;
    }
    return static_cast<std::size_t>(to - buffer);
  });
  return out;
}

// The body of a text part in UTF-8 with no converter (or none needed),
// decoded from the archive's bytes where they lie, without the parser's
// streams: nothing when its encoding is one that the streams are left to.
std::optional<std::string> direct_text(GMimeDataWrapper* content) {
  const auto encoding = g_mime_data_wrapper_get_encoding(content);
  const bool quoted = encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
  if (!quoted && encoding != GMIME_CONTENT_ENCODING_DEFAULT && encoding != GMIME_CONTENT_ENCODING_7BIT &&
      encoding != GMIME_CONTENT_ENCODING_8BIT && encoding != GMIME_CONTENT_ENCODING_BINARY)
    return std::nullopt;
  const auto text = encoded_text(content);
  if (!text) return std::nullopt;
  if (quoted) return decode_quoted_printable(*text);
  std::string body;
  reserve_for_writing(body, text->size());
  body.append(*text);
  return body;
}

// The body with its transfer encoding decoded and, for text, converted from
// its declared charset to UTF-8.
std::string decoded_body(GMimePart* part, bool as_text) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return {};
  const char* charset = as_text ? g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset") : nullptr;
  if (as_text && (!charset || is_utf8_charset(charset)))
    if (auto text = direct_text(content)) return utf8::repair(std::move(*text));
  Owned<GMimeStream> memory(g_mime_stream_mem_new());
  Owned<GMimeStream> filtered(g_mime_stream_filter_new(memory.get()));
  if (charset && !is_utf8_charset(charset)) {
    // An unknown charset gets no converter; its bytes are then read as UTF-8.
    if (GMimeFilter* filter = g_mime_filter_charset_new(charset, "UTF-8")) {
      g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), filter);
      g_object_unref(filter);
    }
  }
  g_mime_data_wrapper_write_to_stream(content, filtered.get());
  g_mime_stream_flush(filtered.get());
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.get()));
  std::string body;
  reserve_for_writing(body, array->len);
  body.append(reinterpret_cast<const char*>(array->data), array->len);
  return as_text ? utf8::repair(std::move(body)) : body;
}

// The body as the archive carries it, when the parser left it a slice of
// the archive's bytes in memory (it does for archives read from memory).
std::optional<std::string_view> encoded_text(GMimeDataWrapper* content) {
  GMimeStream* stream = g_mime_data_wrapper_get_stream(content);
  if (!stream || !GMIME_IS_STREAM_MEM(stream)) return std::nullopt;
  const GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
  if (!array) return std::nullopt;
  const gint64 length = array->len;
  const gint64 begin = stream->bound_start;
  const gint64 end = stream->bound_end < 0 ? length : std::min(stream->bound_end, length);
  if (begin < 0 || begin > end) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(array->data) + begin, static_cast<std::size_t>(end - begin));
}

// The body's base64 as the archive carries it, when it is base64 encoded.
std::optional<std::string_view> base64_text(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content || g_mime_data_wrapper_get_encoding(content) != GMIME_CONTENT_ENCODING_BASE64) return std::nullopt;
  return encoded_text(content);
}

// A binary part whose body is to be kept as canonical base64, if it is so,
// once the room for all of them is known.
struct Base64Body {
  std::size_t record;
  GMimePart* part;
  std::string_view text;  // with line breaks, as the archive carries it
};

struct Collected {
  std::vector<MhtmlPart> parts;
  std::vector<Base64Body> base64;
};

std::optional<std::string> normalized_location(GMimeObject* object) {
  const auto header = last_header(object, "Content-Location");
  if (!header) return std::nullopt;
  const std::string_view trimmed = utf8::trim(*header);
  if (const auto url = parse_url(trimmed)) return url->serialize(true);
  return std::string(trimmed);
}

MhtmlPart record_of(GMimePart* part, Collected& collected) {
  GMimeObject* object = GMIME_OBJECT(part);
  const auto type = media_type(object);
  MhtmlPart record;
  const bool html = type && *type == "text/html";
  const bool text = !type || type->starts_with("text/") || *type == "text";
  if (text) {
    record.text = decoded_body(part, true);
    record.content_type = type.value_or("text/plain");
    record.kind = html ? PartKind::Html : record.content_type == "text/css" ? PartKind::Css : PartKind::Other;
  } else {
    if (const auto text = base64_text(part)) collected.base64.push_back({collected.parts.size(), part, *text});
    else record.bytes = decoded_body(part, false);
    record.content_type = *type;
  }
  record.location = normalized_location(object);
  if (const auto id = last_header(object, "Content-ID")) record.content_id = clean_content_id(*id);
  return record;
}

// Containers give no record but their parts do, in order; an embedded
// message is one body of its own kind and is not entered.
void collect(GMimeObject* object, Collected& collected) {
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count; ++i) collect(g_mime_multipart_get_part(multipart, i), collected);
  } else if (GMIME_IS_PART(object)) {
    MhtmlPart record = record_of(GMIME_PART(object), collected);
    collected.parts.push_back(std::move(record));
  }
}

// Each waiting body into the store when it is canonical base64, else
// decoded into bytes of its own. The store gets its whole room first, so the
// views into it stay where they are.
void store_base64_bodies(Collected& collected, std::string& store) {
  std::size_t room = 0;
  for (const auto& body : collected.base64) room += body.text.size();
  reserve_for_writing(store, room);
  std::vector<std::pair<std::size_t, std::size_t>> spans(collected.base64.size());
  for (std::size_t i = 0; i < collected.base64.size(); ++i) {
    const auto& body = collected.base64[i];
    const std::size_t begin = store.size();
    if (base64::append_canonical_without_line_breaks(store, body.text)) spans[i] = {begin, store.size()};
    else collected.parts[body.record].bytes = decoded_body(body.part, false);
  }
  for (std::size_t i = 0; i < collected.base64.size(); ++i) {
    if (collected.parts[collected.base64[i].record].bytes) continue;
    collected.parts[collected.base64[i].record].base64 =
        std::string_view(store).substr(spans[i].first, spans[i].second - spans[i].first);
  }
}

}  // namespace

std::string clean_content_id(std::string_view text) {
  std::string_view id = utf8::trim(text);
  while (id.starts_with('<')) id.remove_prefix(1);
  while (id.ends_with('>')) id.remove_suffix(1);
  return std::string(id);
}

std::optional<Archive> read(std::string_view bytes) {
  init_gmime();
  if (bytes.size() > G_MAXUINT) return std::nullopt;
  // The stream reads the caller's bytes in place instead of copying them.
  GByteArray* borrowed = g_byte_array_new_take(
      reinterpret_cast<guint8*>(const_cast<char*>(bytes.data())), bytes.size());
  Owned<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(borrowed));
  g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.get()), FALSE);
  struct Release {
    GByteArray* array;
    ~Release() { g_byte_array_free(array, FALSE); }
  } release{borrowed};
  Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  Owned<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
  if (!message) return std::nullopt;
  Archive archive;
  GMimeObject* top = g_mime_message_get_mime_part(message.get());
  if (!top) return archive;
  if (const char* start = g_mime_object_get_content_type_parameter(top, "start")) archive.start = clean_content_id(start);
  Collected collected;
  collect(top, collected);
  archive.base64_bodies = std::make_unique<std::string>();
  store_base64_bodies(collected, *archive.base64_bodies);
  archive.parts = std::move(collected.parts);
  return archive;
}

}  // namespace calyra_mhtml::archive
