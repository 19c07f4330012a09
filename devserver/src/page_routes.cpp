// The content of saved pages: found by the page's uuid in the state
// database, never by a file name.
#include "service.h"

namespace devserver {
namespace {

Reply content(Service& s, Call& call) {
  LET(page, s.store().page_content(call.user_id, call.params.at(0)));
  if (!page) return std::unexpected(error_answer(404, "no saved copy of this page"));
  if (page->page_deleted) return std::unexpected(error_answer(410, "the page was deleted"));
  return Answer(200, std::move(page->bytes), "multipart/related");
}

}  // namespace

void add_page_routes(Router& router, Service& s) {
  router.add("GET", "/api/saved_pages/{uuid}/content", Access::User, bound(s, content));
}

}  // namespace devserver
