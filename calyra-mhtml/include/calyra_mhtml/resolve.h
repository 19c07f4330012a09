// Resolving one reference of a saved page (a URL or a cid: reference) to the
// data: URI of the archive part it names.
#pragma once

#include <cstddef>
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
// met while rewriting it. Rewritten texts may be produced on first use.
using RewrittenLookup = std::function<std::expected<const std::string*, MhtmlError>(std::size_t index)>;

struct ResolveContext {
  std::optional<Url> base;  // location of the document being rewritten
  const std::vector<MhtmlPart>& parts;
  const PartIndex& by_location;
  const PartIndex& by_content_id;
  RewrittenLookup rewritten;  // empty: no part has a rewritten text
  // No data: URI, and no text a rewrite builds, may be longer than this.
  std::size_t limit = SIZE_MAX;
};

// A data: URI, nothing when the reference names no part, or TooLarge when
// the URI would be longer than the context's limit.
using Resolution = std::expected<std::optional<std::string>, MhtmlError>;

Resolution resolve_reference(std::string_view reference, const ResolveContext& context);

// Resolves references against one context, which must outlive it.
class Resolver {
 public:
  explicit Resolver(const ResolveContext& context) : context_(context) {}
  Resolution operator()(std::string_view reference) const { return resolve_reference(reference, context_); }
  std::size_t limit() const { return context_.limit; }

 private:
  const ResolveContext& context_;
};

}  // namespace calyra_mhtml
