// Sign-in, registration, token refresh, sign-out, the account's identity and
// devices, e-mail verification and password reset.
#include "bodies.h"
#include "calyra_core/json/writer.h"
#include "service.h"

namespace devserver {
namespace {

namespace json = calyra_core::json;
using json::Field;
using json::Need;

// The error text in password_problem spells this number out, so both change together.
constexpr std::size_t kMinPasswordLength = 8;
// 86400, one day in seconds; verification and reset tickets share it.
constexpr std::int64_t kTicketLifetime = 24 * 3600;

// The position in each of these tables is the index into the vector read_strings returns: here
// body[0] is the email, body[1] the password and body[2] the acquisition source. Reordering a
// table changes what the handlers read. Of the two users of this one, only register_account looks
// at body[2].
constexpr Field kCredentials[] = {{"email", Need::Required}, {"password", Need::Required},
                                  {"acquisition_source", Need::Optional}};
constexpr Field kRefresh[] = {{"refresh_token", Need::Required}, {"device_id", Need::Optional}};
constexpr Field kToken[] = {{"token", Need::Required}};
constexpr Field kEmail[] = {{"email", Need::Required}};
constexpr Field kReset[] = {{"token", Need::Required}, {"new_password", Need::Required}};

// Returns the answer to send when the password is refused, or none when it may be used.
// Registration and reset share it; login does not apply it.
std::optional<Answer> password_problem(const std::string& password) {
  if (password.size() < kMinPasswordLength) return error_answer(400, "password must be at least 8 characters");
  return std::nullopt;
}

// Hands a verification token to the outbox, as the mail would carry it.
StoreResult<void> send_verification(Service& s, const std::string& user_id, const std::string& email) {
  // The kind "verify" must stay the same string that verify_email looks up, or the mailed token
  // finds no ticket.
  LET(token, s.issue_ticket(user_id, "verify", email, kTicketLifetime));
  return s.send_mail(user_id, OutboxMail{"verify", email, token});
}

// Creates the account and signs it in at once, verified or not. The body checks come first, so a
// refused body stores nothing. A taken address is not looked up beforehand: create_user reports it
// by returning no id, which becomes the 409.
Reply register_account(Service& s, Call& call) {
  LET(body, read_strings(call.http.body, "RegisterRequest", kCredentials));
  const std::string& email = *body[0];
  const std::string& password = *body[1];
  if (email.find('@') == std::string::npos) return std::unexpected(error_answer(400, "invalid email address"));
  if (auto problem = password_problem(password)) return std::unexpected(*problem);
  const bool verified = !s.options().new_accounts_unverified;
  LET(user_id, s.store().create_user(email, hash_password(password), verified, body[2]));
  if (!user_id) return std::unexpected(error_answer(409, "an account with this email already exists"));
  if (!verified) TRY(send_verification(s, *user_id, email));
  return s.new_session(*user_id);
}

// An unknown address and a wrong password get the same 401, so the answer does not tell which one
// failed. The test of user comes first because the hash is read through it.
Reply login(Service& s, Call& call) {
  LET(body, read_strings(call.http.body, "LoginRequest", kCredentials));
  LET(user, s.store().user_by_email(*body[0]));
  if (!user || !password_matches(user->password_hash, *body[1])) {
    return std::unexpected(error_answer(401, "invalid email or password"));
  }
  return s.new_session(user->id);
}

// The store knows refresh tokens by digest, so the presented token is hashed before the lookup.
// Without rotation the reply holds just an access token; with it, the old digest is revoked and a
// new refresh token joins the same reply.
Reply refresh(Service& s, Call& call) {
  LET(body, read_strings(call.http.body, "RefreshRequest", kRefresh));
  const std::string digest = token_digest(*body[0]);
  LET(owner, s.store().refresh_token_owner(digest));
  if (!owner) return std::unexpected(error_answer(401, "invalid refresh token"));
  json::Writer out;
  out.begin_object().member("access_token", s.new_access_token(*owner));
  if (s.switches().rotate_refresh()) {
    // The client gets the token itself and the store its digest, so the text has to go out in this
    // reply.
    const std::string next = new_secret_token();
    TRY(s.store().revoke_refresh_token(digest));
    TRY(s.store().add_refresh_token(token_digest(next), *owner));
    out.member("refresh_token", next);
  }
  out.end_object();
  return json_answer(out.take());
}

// Ends the session of the refresh token; answers {} whatever the token.
Reply logout(Service& s, Call& call) {
  LET(body, read_strings(call.http.body, "RefreshRequest", kRefresh));
  TRY(s.store().revoke_refresh_token(token_digest(*body[0])));
  return empty_object();
}

Reply me(Service& s, Call& call) {
  LET(user, s.store().user_by_id(call.user_id));
  // The id can name an account the store does not have; that is answered like a bad token.
  if (!user) return std::unexpected(error_answer(401, "invalid or expired access token"));
  json::Writer out;
  out.begin_object()
      .member("user_id", user->id)
      .member("email", user->email)
      .key("email_verified").boolean(user->email_verified)
      .end_object();
  return json_answer(out.take());
}

Reply devices(Service& s, Call& call) {
  LET(list, s.store().devices(call.user_id));
  json::Writer out;
  out.begin_object().key("devices").begin_array();
  for (const Device& d : list) {
    out.begin_object().member("device_id", d.device_id).key("device_name");
    // The key is already written, so exactly one value has to follow, null included, or the object
    // would be malformed.
    d.device_name ? out.string(*d.device_name) : out.null();
    out.member("platform", d.platform.value_or("unknown"))
        .member("client_version", d.client_version)
        .member("last_seen_at", d.last_seen_at)
        .end_object();
  }
  out.end_array().end_object();
  return json_answer(out.take());
}

// Needs no sign-in: the ticket itself says whose account becomes verified.
Reply verify_email(Service& s, Call& call) {
  LET(body, read_strings(call.http.body, "VerifyEmailRequest", kToken));
  LET(ticket, s.store().find_ticket(token_digest(*body[0]), "verify", true));
  if (!ticket) return std::unexpected(error_answer(400, "invalid or expired verification token"));
  TRY(s.store().set_verified(ticket->user_id, true));
  return empty_object();
}

Reply resend_verification(Service& s, Call& call) {
  LET(user, s.store().user_by_id(call.user_id));
  if (!user) return std::unexpected(error_answer(401, "invalid or expired access token"));
  TRY(send_verification(s, user->id, user->email));
  return empty_object();
}

// Answers {} for an unknown address too, so that it tells nobody which
// addresses have accounts.
Reply request_reset(Service& s, Call& call) {
  LET(body, read_strings(call.http.body, "RequestResetRequest", kEmail));
  LET(user, s.store().user_by_email(*body[0]));
  if (user) {
    // The mail goes to the address stored with the account, and the kind must match the one
    // reset_password looks up.
    LET(token, s.issue_ticket(user->id, "reset", user->email, kTicketLifetime));
    TRY(s.send_mail(user->id, OutboxMail{"reset", user->email, token}));
  }
  return empty_object();
}

// A new password ends every session of the account.
Reply reset_password(Service& s, Call& call) {
  LET(body, read_strings(call.http.body, "ResetPasswordRequest", kReset));
  // Checked before the ticket is looked up, so a password that is too short leaves the ticket
  // untouched.
  if (auto problem = password_problem(*body[1])) return std::unexpected(*problem);
  LET(ticket, s.store().find_ticket(token_digest(*body[0]), "reset", true));
  if (!ticket) return std::unexpected(error_answer(400, "invalid or expired reset token"));
  TRY(s.store().set_password(ticket->user_id, hash_password(*body[1])));
  TRY(s.store().revoke_refresh_tokens_of(ticket->user_id));
  return empty_object();
}

}  // namespace

// Handlers that read call.user_id (me, devices, resend_verification) are registered with
// Access::User; the others work from the request body and are public. Keep that pairing when
// adding a route.
void add_auth_routes(Router& router, Service& s) {
  router.add("POST", "/api/auth/register", Access::Public, bound(s, register_account));
  router.add("POST", "/api/auth/login", Access::Public, bound(s, login));
  router.add("POST", "/api/auth/refresh", Access::Public, bound(s, refresh));
  router.add("POST", "/api/auth/logout", Access::Public, bound(s, logout));
  router.add("GET", "/api/auth/me", Access::User, bound(s, me));
  router.add("GET", "/api/auth/devices", Access::User, bound(s, devices));
  router.add("POST", "/api/auth/verify-email", Access::Public, bound(s, verify_email));
  router.add("POST", "/api/auth/resend-verification", Access::User, bound(s, resend_verification));
  router.add("POST", "/api/auth/request-reset", Access::Public, bound(s, request_reset));
  router.add("POST", "/api/auth/reset-password", Access::Public, bound(s, reset_password));
}

}  // namespace devserver
