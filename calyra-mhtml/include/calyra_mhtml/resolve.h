// Resolving one reference of a saved page (a URL or a cid: reference) to the
// data: URI of the archive part it names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "calyra_mhtml/error.h"
#include "calyra_mhtml/part.h"
#include "calyra_mhtml/url.h"

namespace calyra_mhtml {

// Keys borrow their text from the part table.
using PartIndex = std::unordered_map<std::string_view, std::size_t>;

// A part's rewritten text when it has one (nullptr when not), or the error
// met while rewriting it. Rewritten texts may be produced on first use, but a
// part's rewritten text must be the same each time it is asked for.
using RewrittenLookup = std::function<std::expected<const std::string*, MhtmlError>(std::size_t index)>;

// The data: URIs built so far, by part and by whether the part's rewritten
// text went in: a part named many times is encoded once. Entries stay where
// they are while the cache lives.
class DataUriCache {
 public:
  // A URI in two pieces: the head ("data:", the type, ";base64,") and the
  // base64, made for it or borrowed from the part that carries its body so.
  struct Entry {
    std::string head;
    std::string encoded;
    std::optional<std::string_view> borrowed = std::nullopt;
    std::string_view base64() const { return borrowed ? *borrowed : std::string_view(encoded); }
    std::size_t size() const { return head.size() + base64().size(); }
  };
  const Entry* find(std::size_t part, bool rewritten) const;
  const Entry& insert(std::size_t part, bool rewritten, Entry entry);

 private:
  static std::size_t key(std::size_t part, bool rewritten) { return part * 2 + (rewritten ? 1 : 0); }
  std::unordered_map<std::size_t, Entry> entries_;
};

struct ResolveContext {
  std::optional<Url> base;  // location of the document being rewritten
  const std::vector<MhtmlPart>& parts;
  const PartIndex& by_location;
  const PartIndex& by_content_id;
  RewrittenLookup rewritten;  // empty: no part has a rewritten text
  // No data: URI, and no text a rewrite builds, may be longer than this.
  std::size_t limit = SIZE_MAX;
  // Shared by the contexts of one conversion (which agree on the parts and
  // their rewritten texts); a resolver keeps its own when there is none.
  DataUriCache* uris = nullptr;
  // The pattern engine's match and depth limits for every search of the
  // rewrite; 0 sets them from each searched text's length, so that every
  // text within the size limit is searched to its end. A search that still
  // meets a limit fails the rewrite with PatternEngine.
  std::uint32_t match_limit = 0;
};

// A data: URI, nothing when the reference names no part, or TooLarge when
// the URI would be longer than the context's limit.
using Resolution = std::expected<std::optional<std::string>, MhtmlError>;

Resolution resolve_reference(std::string_view reference, const ResolveContext& context);

// Resolves references against one context, which must outlive it. The URIs
// it answers are lent by its cache: they live as long as the cache does.
class Resolver {
 public:
  explicit Resolver(const ResolveContext& context) : context_(context) {}
  // The data: URI, nullptr when the reference names no part, or TooLarge.
  std::expected<const DataUriCache::Entry*, MhtmlError> operator()(std::string_view reference) const;
  std::size_t limit() const { return context_.limit; }
  std::uint32_t match_limit() const { return context_.match_limit; }

 private:
  // What spares most references the full URL parser, worked out from the
  // context on first use.
  struct Shortcuts {
    bool ready = false;
    // "scheme://host[:port]" of an http or https base, and that followed by
    // the base's path up to and including its last "/".
    std::optional<std::string> origin;
    std::string directory;
    // The schemes (lower case, with their ":") that begin the location keys.
    std::vector<std::string> schemes;
    std::string reference;  // the reference with "&amp;" decoded, reused
    std::string location;   // the serialization looked up, reused
  };
  std::optional<std::size_t> find_part(std::string_view reference) const;
  const Shortcuts& shortcuts() const;

  const ResolveContext& context_;
  mutable DataUriCache own_uris_;
  mutable Shortcuts shortcuts_;
};

}  // namespace calyra_mhtml
