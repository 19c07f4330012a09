#include "calyra_mhtml/convert.h"

#include <memory>

#include "archive.h"
#include "calyra_mhtml/rewrite.h"
#include "charset_declaration.h"

namespace calyra_mhtml {
namespace {

// Style sheets are rewritten against no rewritten texts, HTML sub-documents
// against the rewritten style sheets, the root against both. Each rewritten
// text is made when a reference first inlines it, which gives the same texts
// as rewriting every sheet and then every sub-document up front, but spends
// work and memory only on what ends up in the page, so every text made is
// bounded by the page's limit.
class Conversion {
 public:
  Conversion(std::vector<MhtmlPart> parts, std::size_t root, std::size_t limit)
      : parts_(std::move(parts)), root_(root), limit_(limit), rewritten_(parts_.size()) {
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      if (i == root_) continue;
      if (parts_[i].location) by_location_.emplace(*parts_[i].location, i);
      if (parts_[i].content_id) by_content_id_.emplace(*parts_[i].content_id, i);
    }
  }

  std::expected<std::string, MhtmlError> rewrite_root() {
    return rewrite(root_, [this](std::size_t i) { return rewritten_for_root(i); });
  }

 private:
  enum class Stage { Sheets, SubDocuments };

  std::optional<Url> base_of(std::size_t index) const {
    const auto& location = parts_[index].location;
    return location ? parse_url(*location) : std::nullopt;
  }

  std::expected<std::string, MhtmlError> rewrite(std::size_t index, RewrittenLookup lookup) {
    const ResolveContext context{base_of(index), parts_,  by_location_, by_content_id_,
                                 std::move(lookup), limit_, &uris_};
    const Resolver resolver(context);
    const MhtmlPart& part = parts_[index];
    return part.kind == PartKind::Css ? rewrite_css(*part.text, resolver) : rewrite_html(*part.text, resolver);
  }

  bool is_sheet(std::size_t i) const { return parts_[i].kind == PartKind::Css && parts_[i].text && i != root_; }
  bool is_sub_document(std::size_t i) const {
    return parts_[i].kind == PartKind::Html && parts_[i].text && i != root_;
  }

  std::expected<const std::string*, MhtmlError> memoized(std::size_t i, Stage stage) {
    if (!rewritten_[i]) {
      auto text = stage == Stage::Sheets
                      ? rewrite(i, {})
                      : rewrite(i, [this](std::size_t j) { return rewritten_for_sub_document(j); });
      if (!text) return std::unexpected(text.error());
      rewritten_[i] = std::make_unique<std::string>(std::move(*text));
    }
    return rewritten_[i].get();
  }

  std::expected<const std::string*, MhtmlError> rewritten_for_sub_document(std::size_t i) {
    if (is_sheet(i)) return memoized(i, Stage::Sheets);
    return nullptr;
  }

  std::expected<const std::string*, MhtmlError> rewritten_for_root(std::size_t i) {
    if (is_sheet(i)) return memoized(i, Stage::Sheets);
    if (is_sub_document(i)) return memoized(i, Stage::SubDocuments);
    return nullptr;
  }

  std::vector<MhtmlPart> parts_;
  std::size_t root_;
  std::size_t limit_;
  PartIndex by_location_;
  PartIndex by_content_id_;
  std::vector<std::unique_ptr<std::string>> rewritten_;
  // Every document's rewrite sees the same parts and the same rewritten
  // texts, so each data: URI is built once for all of them.
  DataUriCache uris_;
};

std::optional<std::size_t> find_root(const archive::Archive& archive) {
  const auto& parts = archive.parts;
  std::optional<std::size_t> first;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].kind != PartKind::Html) continue;
    if (!first) first = i;
    if (archive.start && parts[i].content_id == archive.start) return i;
  }
  return first;
}

}  // namespace

std::expected<std::string, MhtmlError> render_mhtml(std::string_view bytes, std::size_t limit) {
  if (bytes.size() > limit) return std::unexpected(MhtmlError::too_large(bytes.size()));
  auto archive = archive::read(bytes);
  if (!archive) return std::unexpected(MhtmlError::not_parseable());
  const auto root = find_root(*archive);
  if (!root) return std::unexpected(MhtmlError::no_html_document());
  Conversion conversion(std::move(archive->parts), *root, limit);
  auto html = conversion.rewrite_root();
  if (!html) return html;
  auto page = declare_utf8(std::move(*html));
  if (page && page->size() > limit) return std::unexpected(MhtmlError::too_large(page->size()));
  return page;
}

std::expected<std::string, MhtmlError> mhtml_to_html(std::string_view archive) {
  return render_mhtml(archive, MHTML_SIZE_LIMIT);
}

}  // namespace calyra_mhtml
