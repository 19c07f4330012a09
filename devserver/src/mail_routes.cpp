// The mail service. This build of the stand-in server connects no mailbox:
// its status says mail is off, and the mail routes answer 404 for accounts
// it does not know (every account).
#include "calyra_core/json/writer.h"
#include "service.h"

namespace devserver {
namespace {

Reply status(Service&, Call&) { return json_answer(R"({"enabled":false,"providers":[]})"); }

Reply unknown_account(Service&, Call&) { return std::unexpected(error_answer(404, "no such mail account")); }

}  // namespace

StoreResult<void> after_push(Service&, const std::string&, const std::vector<calyra_sync::SyncOperation>&) {
  return {};
}

void add_mail_routes(Router& router, Service& s) {
  router.add("GET", "/api/mail/status", Access::User, bound(s, status));
  router.add("GET", "/api/mail/accounts/{account}/folders/{folder}/messages", Access::User, bound(s, unknown_account));
  router.add("GET", "/api/mail/accounts/{account}/messages/{message}", Access::User, bound(s, unknown_account));
  router.add("POST", "/api/mail/accounts/{account}/messages/{message}/action", Access::User,
             bound(s, unknown_account));
  router.add("DELETE", "/api/mail/accounts/{account}", Access::User, bound(s, unknown_account));
}

}  // namespace devserver
