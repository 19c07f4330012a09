// The content of saved pages: found by the page's uuid in the state
// database, never by a file name.
#include "service.h"

namespace devserver {
namespace {

// Long enough for a new tab to load, short enough that a leaked address is
// worth nothing.
constexpr std::int64_t kContentTicketSeconds = 60;

// The page's copy as stored; 404 without one, 410 once the page is deleted.
StoreResult<std::expected<std::string, Answer>> stored_copy(Service& s, const std::string& user_id,
                                                            const std::string& uuid) {
  LET(page, s.store().page_content(user_id, uuid));
  using Out = std::expected<std::string, Answer>;
  if (!page) return Out(std::unexpected(error_answer(404, "no saved copy of this page")));
  if (page->page_deleted) return Out(std::unexpected(error_answer(410, "the page was deleted")));
  return Out(std::move(page->bytes));
}

// The browser opens it in a tab of the origin that holds the session, so it
// is served sandboxed (see sandboxed()); the native client reads the same
// bytes with its bearer token.
Reply content(Service& s, Call& call) {
  TRY(s.authorise_by_ticket(call, "page_content", call.params.at(0)));
  LET(copy, stored_copy(s, call.user_id, call.params.at(0)));
  if (!copy) return std::unexpected(std::move(copy.error()));
  return sandboxed(Answer(200, std::move(*copy), "multipart/related"));
}

Reply content_token(Service& s, Call& call) {
  LET(copy, stored_copy(s, call.user_id, call.params.at(0)));
  if (!copy) return std::unexpected(std::move(copy.error()));
  return s.ticket_answer(call.user_id, "page_content", call.params.at(0), kContentTicketSeconds);
}

}  // namespace

void add_page_routes(Router& router, Service& s) {
  router.add("GET", "/api/saved_pages/{uuid}/content", Access::Public, bound(s, content));
  router.add("POST", "/api/saved_pages/{uuid}/content_token", Access::User, bound(s, content_token));
}

}  // namespace devserver
