// The request road: the path every call to the product's server takes.
//
// An authorized call builds its request with the user's bearer token, sends
// it with a fresh nonce, checks the answer's signature (send_signed), and on
// a 401 refreshes the tokens once and sends once more; the second answer is
// final. Answers outside 200..299 become the error kinds of api_error.h.
// Request URLs are the client's base URL followed directly by a path that
// begins with "/api/".
//
// Refreshes run one at a time per client (all copies share the lock): with
// rotating refresh tokens two parallel refreshes would present a spent token
// and sign the user out. A call that meets a 401 while another call refreshes
// waits and, once the stored access token is no longer the one it was
// refused with, retries with the new one without a refresh of its own. That
// repeat does not use up the call's own refresh: should the borrowed token
// be refused as well (spent by the other calls' repeats), the call refreshes
// itself. The answer after a call's own refresh is final, unless other
// requests of the client went out meanwhile (they may have spent the new
// token): then the call goes on like the waiting ones. At most eight
// repeats beyond the one the first own refresh buys.
//
// Every authorized call runs under one user: the one the caller names (the
// push and the pull name their database's user), else the user signed in
// when the call starts. It is neither sent nor retried under anyone else: a
// sign-out and another sign-in in between fail it, unsent, with
// "the session changed" (not SessionExpired: nobody is signed out).
//
// With no session stored, an authorized call is not sent: it fails at once
// with SessionExpired, as the server's 401 would have ended it.
//
// All of these block their thread for the length of their requests and hold
// no lock across a request except the refresh lock, across the refresh's own.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calyra_app_shared/api/api_error.h"
#include "calyra_app_shared/api/client.h"
#include "calyra_app_shared/api/mail_records.h"
#include "calyra_app_shared/http_client.h"
#include "calyra_sync/pull.h"
#include "calyra_sync/push.h"

namespace calyra_app_shared::api {

inline constexpr std::string_view kSessionChanged = "the session changed";

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// One authorized call: method, path below the base URL, optional query pairs
// and JSON body, and the user it must run under (none: whoever is signed in
// when it starts).
struct Call {
  std::string method = "GET";
  std::string path;
  std::optional<QueryPairs> query = std::nullopt;
  // Compact JSON text; wiped when the call goes, as it may carry a password.
  std::optional<calyra_vault_crypto::WipedString> json_body = std::nullopt;
  std::optional<std::string> user_id = std::nullopt;
};

// An unsent request: "Authorization: Bearer <token>" (just "Bearer " when the
// token is empty), the query pairs appended form-encoded when given and not
// empty, the body with "Content-Type: application/json" when given.
http::Request authorized_request(const ApiClient& api, std::string method, std::string url,
                                 std::string_view access_token, const std::optional<QueryPairs>& query,
                                 std::optional<std::string> json_body);

// Sends the request, with a nonce and the signature check when the client
// has a response key, and returns the status and whole body. No status is an
// error; a pin mismatch is ServerAuthFailure, a failed check ServerAuthFailure
// with its detail, a transport failure its own text.
ApiResult<http::Response> send_signed(const ApiClient& api, http::Request request);

// Obtains new tokens with the stored refresh token (POST /api/auth/refresh,
// {"refresh_token":…} alone, no Authorization). Succeeds at once when the
// stored access token is no longer `refused_access_token` (another call has
// refreshed). SessionExpired when signed out, when the server answers 401 or
// when the stored refresh token is one the server has refused already; other
// statuses map_api_error; an unreadable answer its read error. The result is
// stored only while the session it started from is still stored
// (ApiClient::store_refreshed_tokens).
ApiResult<void> refresh_access_token(const ApiClient& api, std::string_view refused_access_token);

// The user whose session the client holds now; none when signed out.
std::optional<std::string> signed_in_user(const ApiClient& api);

// After a 401 to a call that started under `user`'s session: refreshes once
// and answers the access token to repeat it with. kSessionChanged when the
// client no longer holds that user's session (a sign-out, another sign-in),
// so a repeat never carries one user's request under another's token.
ApiResult<std::string> token_after_refresh(const ApiClient& api, std::string_view refused_access_token,
                                           const std::optional<std::string>& user);

// The authorized call with one refresh and one retry, answering the 2xx
// response; other statuses fail with map_api_error.
ApiResult<http::Response> authorized_call(const ApiClient& api, const Call& call);

// The members of the call_json family: the 2xx body decoded (its read error
// when it does not decode).
ApiResult<nlohmann::json> call_json(const ApiClient& api, const Call& call);
ApiResult<MailTokenResponse> call_json_mail_token(const ApiClient& api, const Call& call);
// POST "/api/sync/push" and "/api/sync/pull" under the database's user.
ApiResult<calyra_sync::PushResponse> call_push(const ApiClient& api, const calyra_sync::PushRequest& request,
                                               std::string user_id);
ApiResult<calyra_sync::PullResponse> call_pull(const ApiClient& api, const calyra_sync::PullRequest& request,
                                               std::string user_id);

// POST with a JSON body; any 2xx answer is success, its body unread.
ApiResult<void> call_no_content(const ApiClient& api, std::string path, std::string json_body,
                                std::optional<std::string> user_id = std::nullopt);

// The saved MHTML archive of a saved page (GET /api/saved_pages/<uuid>/content,
// the uuid percent-encoded as one path segment); 404 and 410 give
// ContentUnavailable.
ApiResult<std::string> get_bytes(const ApiClient& api, std::string_view saved_page_uuid,
                                 std::optional<std::string> user_id = std::nullopt);

// An unsent POST of a zip archive: Authorization, "Content-Type:
// application/zip" and the bytes as the raw body. Send it with send_signed;
// the caller follows the 401 rule itself.
http::Request upload_zip(const ApiClient& api, std::string url, std::string_view access_token, std::string zip_bytes);
// The same upload with its body read from the file as it is sent (each send
// reads the file again from the start), so an archive of any size never
// sits in memory.
http::Request upload_zip_file(const ApiClient& api, std::string url, std::string_view access_token,
                              std::filesystem::path zip_file);

// A GET with Authorization, sent at once without nonce or signature check,
// its body handed to `handlers` as it arrives (http::Client::stream); the
// key pin still applies. Returns the answer's head whatever its status.
ApiResult<http::ResponseHead> authorized_get(const ApiClient& api, std::string url, std::string_view access_token,
                                             const http::StreamHandlers& handlers);

// The text as one URL path segment or query value: every byte but ASCII
// letters, digits and "-" becomes %XX, so no outside text can add a
// segment, a dot segment, a query or a fragment.
std::string encode_path_segment(std::string_view text);

// application/x-www-form-urlencoded text of the pairs ("a=1&b=x+y").
std::string form_encode(const QueryPairs& pairs);

}  // namespace calyra_app_shared::api
