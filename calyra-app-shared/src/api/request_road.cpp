/*
 * Carries authorized requests to the server and renews the access token when it is refused. The
 * typed calls build a Call and hand it to call_with_retry, which sends it with the current token,
 * and on a 401 asks refresh_once for a new one and repeats. Refreshes run one at a time under the
 * refresh state's lock, so calls refused together share one renewal. Each call is tied to a user:
 * if the session turns out to be someone else's, it ends with the session-changed error. Uploads
 * and streamed downloads have their own helpers, which leave repeating to their caller.
 */
#include "calyra_app_shared/api/request_road.h"

#include <fmt/format.h>

#include "calyra_app_shared/api/auth_records.h"
#include "calyra_app_shared/ascii.h"
#include "calyra_app_shared/pinning.h"
#include "calyra_app_shared/server_verify.h"
#include "calyra_core/json/reader.h"

namespace calyra_app_shared::api {
namespace {

constexpr std::string_view kJsonType = "application/json";

using http::is_success;

void append_escaped(std::string& out, unsigned char c) { out += fmt::format("%{:02X}", c); }

ApiError session_changed() { return ApiError::message(std::string(kSessionChanged)); }

ApiError read_error(const calyra_core::json::Error& e) { return ApiError::failure(e.display()); }

// Signed out gives nullopt, so comparing two results also notices a sign-out or a sign-in.
std::optional<std::string> user_of(const std::optional<AuthTokens>& session) {
  if (!session) return std::nullopt;
  return session->user_id;
}

using ErrorMapper = ApiError (*)(std::uint16_t status, std::string_view body);

// How many repeats beyond the one its first own refresh buys a call may
// make before its answer is final.
constexpr int kBorrowedRepeats = 8;

// Whether this call's refresh made the token or it waited behind another
// call's, and how many authorized requests had been sent when it ended.
struct Refreshed {
  bool by_this_call = false;
  std::uint64_t sent = 0;
};

// The token to repeat with, and the record call_with_retry needs to decide whether another repeat
// is allowed.
struct Renewed {
  std::string access_token;
  Refreshed from;
};

ApiResult<Refreshed> refresh_once(const ApiClient& api, std::string_view refused_access_token);

// One authorized request, counted.
ApiResult<http::Response> send_authorized(const ApiClient& api, const Call& call, const std::string& url,
                                          std::string_view token) {
  // Counted before sending, so a request that then fails counts as well; it may have reached the
  // server.
  ++api.refresh_state().sent;
  return send_signed(api, authorized_request(api, call.method, url, token, call.query, call.json_body));
}

// Whether requests besides this call's one repeat went out after its
// refresh ended at `sent`: they may have used up the token it brought.
bool others_sent_since(const ApiClient& api, std::uint64_t sent) { return api.refresh_state().sent > sent + 1; }

// After a 401 to a call that started under `user`'s session: the access
// token to repeat it with, and whether this call's own refresh made it.
ApiResult<Renewed> renew_after_401(const ApiClient& api, std::string_view refused_access_token,
                                   const std::optional<std::string>& user) {
  auto refreshed = refresh_once(api, refused_access_token);
  if (!refreshed) return calyra::unexpected(refreshed.error());
  // Read afresh, because refresh_once does not return the token, and the session may have been
  // replaced while it waited for the lock or the server.
  const auto renewed = api.tokens();
  // Without this check a request begun for one user could be repeated with the token of another.
  if (user_of(renewed) != user) return calyra::unexpected(session_changed());
  return Renewed{renewed ? renewed->access_token : std::string(), *refreshed};
}

// The road of every authorized call: answers the 2xx response.
ApiResult<http::Response> call_with_retry(const ApiClient& api, const Call& call, ErrorMapper map_error) {
  const auto session = api.tokens();
  // A caller that names a user keeps the call bound to that one; otherwise whoever is signed in
  // now is taken.
  const std::optional<std::string> user = call.user_id ? call.user_id : user_of(session);
  // This can fail only when the caller named a user. A named user who has signed out gets this
  // error, not SessionExpired.
  if (user_of(session) != user) return calyra::unexpected(session_changed());
  // Signed out, the server could only refuse it: it is not sent at all.
  if (!session) return calyra::unexpected(ApiError::of(SessionExpired{}));

  const std::string url = api.base_url() + call.path;
  std::string token = session ? session->access_token : std::string();
  auto answer = send_authorized(api, call, url, token);
  if (!answer) return calyra::unexpected(std::move(answer).error());

  // A call's own refresh buys it one more request, whose answer is final,
  // unless other requests went out meanwhile: a server may allow a token
  // only so many uses, and they may have spent it first. A token another
  // call renewed is no refresh of this call's either: when it was spent
  // before this call's repeat arrived, the call still has its own refresh.
  // Such repeats are bounded, so a storm of other calls cannot keep one
  // call going round.
  std::optional<std::uint64_t> own_refresh_sent;
  // Say this call's own refresh ended at sent = 5. Its repeat makes that 6, which is not above 5 +
  // 1, so another 401 is final. Had another call sent one in between, the count would be 7 and the
  // loop would go on.
  for (int repeats = 0; answer->status == 401 && repeats < kBorrowedRepeats;) {
    if (own_refresh_sent && !others_sent_since(api, *own_refresh_sent)) break;
    auto renewed = renew_after_401(api, token, user);
    if (!renewed) return calyra::unexpected(std::move(renewed).error());
    // The first own refresh is free; borrowed tokens and later own refreshes count. At most ten
    // requests go out: the first, one free repeat and eight counted ones.
    if (!renewed->from.by_this_call || own_refresh_sent) ++repeats;
    if (renewed->from.by_this_call) own_refresh_sent = renewed->from.sent;
    // The next round must name the token just refused; with the old one refresh_once would take
    // the stored token for a new one and hand it back unrenewed.
    token = std::move(renewed->access_token);
    answer = send_authorized(api, call, url, token);
    if (!answer) return calyra::unexpected(std::move(answer).error());
  }
  // A 401 left over from the loop ends here too and is mapped like other failures.
  if (!is_success(answer->status)) return calyra::unexpected(map_error(answer->status, answer->body));
  return answer;
}

// Passes a failed call's error on, and turns a body that does not parse into an ApiError of its
// own.
template <class T, class Parse>
ApiResult<T> decoded(ApiResult<http::Response> answer, Parse&& parse) {
  if (!answer) return calyra::unexpected(std::move(answer).error());
  auto value = parse(answer->body);
  if (!value) return calyra::unexpected(read_error(value.error()));
  return std::move(*value);
}

}  // namespace

std::string encode_path_segment(std::string_view text) {
  std::string out;
  // Bytes are taken as unsigned, one at a time, so a multi-byte UTF-8 character becomes several
  // escapes. "a_1/b" gives "a%5F1%2Fb": an escaped slash cannot start a new path segment.
  for (const unsigned char c : text) {
    if (is_ascii_alnum(static_cast<char>(c)) || c == '-') {
      out += static_cast<char>(c);
    } else {
      append_escaped(out, c);
    }
  }
  return out;
}

std::string form_encode(const QueryPairs& pairs) {
  std::string out;
  auto append = [&](std::string_view text) {
    for (const unsigned char c : text) {
      if (is_ascii_alnum(static_cast<char>(c)) || c == '*' || c == '-' || c == '.' || c == '_') {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        // A space becomes a plus, so a real plus has to be escaped: "a b+c" gives "a+b%2Bc".
        out += '+';
      } else {
        append_escaped(out, c);
      }
    }
  };
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    append(name);
    out += '=';
    append(value);
  }
  return out;
}

http::Request authorized_request(const ApiClient&, std::string method, std::string url,
                                 std::string_view access_token, const std::optional<QueryPairs>& query,
                                 std::optional<std::string> json_body) {
  if (query && !query->empty()) {
    // "/p" gets a "?", "/p?a=1" gets a "&", and "/p?" or "/p?a=1&" can take the pairs as they are.
    const bool has_query = url.find('?') != std::string::npos;
    if (!has_query) {
      url += '?';
    } else if (url.back() != '?' && url.back() != '&') {
      url += '&';
    }
    url += form_encode(*query);
  }
  http::Request request{std::move(method), std::move(url), {}, std::nullopt};
  request.headers.emplace_back("Authorization", "Bearer " + std::string(access_token));
  if (json_body) {
    request.headers.emplace_back("Content-Type", std::string(kJsonType));
    request.body = std::move(json_body);
  }
  return request;
}

// Both authorized calls and the refresh itself go through here, so their responses are checked
// against the same key.
ApiResult<http::Response> send_signed(const ApiClient& api, http::Request request) {
  return server_verify::send_verified(api.http(), api.response_key(), std::move(request));
}

std::optional<std::string> signed_in_user(const ApiClient& api) { return user_of(api.tokens()); }

// For callers that send their own requests: after a 401 it gives the token to repeat with, under
// the same user check as call_with_retry.
ApiResult<std::string> token_after_refresh(const ApiClient& api, std::string_view refused_access_token,
                                           const std::optional<std::string>& user) {
  auto renewed = renew_after_401(api, refused_access_token, user);
  if (!renewed) return calyra::unexpected(std::move(renewed).error());
  return std::move(renewed->access_token);
}

ApiResult<void> refresh_access_token(const ApiClient& api, std::string_view refused_access_token) {
  auto refreshed = refresh_once(api, refused_access_token);
  if (!refreshed) return calyra::unexpected(std::move(refreshed).error());
  return {};
}

namespace {

// The lock is held across the network request. Of several calls refused with one token, the first
// renews it and the others wait here, then find a different token stored.
ApiResult<Refreshed> refresh_once(const ApiClient& api, std::string_view refused_access_token) {
  auto& state = api.refresh_state();
  std::lock_guard lock(state.lock);
  const auto session = api.tokens();
  if (!session) return calyra::unexpected(ApiError::of(SessionExpired{}));
  // Someone renewed the token, or signed in anew, since the refused request was sent; the stored
  // token is worth trying and no refresh is spent.
  if (session->access_token != refused_access_token) return Refreshed{false, state.sent};
  // The server has already refused this refresh token, so it is not asked again. A new sign-in
  // brings another token and gets past this line.
  if (state.refused_refresh_token == session->refresh_token) return calyra::unexpected(ApiError::of(SessionExpired{}));

  http::Request request{"POST", api.base_url() + "/api/auth/refresh", {}, std::nullopt};
  request.headers.emplace_back("Content-Type", std::string(kJsonType));
  request.body = to_json(RefreshRequest{session->refresh_token, std::nullopt});
  auto answer = send_signed(api, std::move(request));
  if (!answer) return calyra::unexpected(std::move(answer).error());
  if (answer->status == 401) {
    // Remembered for a 401 alone. After a network failure or another status the next call may try
    // the same refresh token again.
    state.refused_refresh_token = session->refresh_token;
    return calyra::unexpected(ApiError::of(SessionExpired{}));
  }
  if (!is_success(answer->status)) return calyra::unexpected(map_api_error(answer->status, answer->body));
  auto renewed = parse_refresh_response(answer->body);
  if (!renewed) return calyra::unexpected(read_error(renewed.error()));
  // The result can be ignored: if the session changed meanwhile nothing is stored, and
  // renew_after_401 reads the session again and compares the user.
  api.store_refreshed_tokens(*session, std::move(renewed->access_token), std::move(renewed->refresh_token));
  // The count is taken before the caller's repeat goes out, which is why others_sent_since allows
  // for one more.
  return Refreshed{true, state.sent};
}

}  // namespace

ApiResult<http::Response> authorized_call(const ApiClient& api, const Call& call) {
  return call_with_retry(api, call, &map_api_error);
}

ApiResult<nlohmann::json> call_json(const ApiClient& api, const Call& call) {
  return decoded<nlohmann::json>(authorized_call(api, call),
                                 [](std::string_view body) { return calyra_core::json::parse_value(body); });
}

ApiResult<MailTokenResponse> call_json_mail_token(const ApiClient& api, const Call& call) {
  return decoded<MailTokenResponse>(authorized_call(api, call), &parse_mail_token_response);
}

ApiResult<calyra_sync::PushResponse> call_push(const ApiClient& api, const calyra_sync::PushRequest& request,
                                               std::string user_id) {
  // The user whose data is in the request goes along, so it is not sent under another user's
  // session.
  const Call call{"POST", "/api/sync/push", std::nullopt, calyra_sync::to_json(request), std::move(user_id)};
  return decoded<calyra_sync::PushResponse>(authorized_call(api, call), &calyra_sync::parse_push_response);
}

ApiResult<calyra_sync::PullResponse> call_pull(const ApiClient& api, const calyra_sync::PullRequest& request,
                                               std::string user_id) {
  const Call call{"POST", "/api/sync/pull", std::nullopt, calyra_sync::to_json(request), std::move(user_id)};
  return decoded<calyra_sync::PullResponse>(authorized_call(api, call), &calyra_sync::parse_pull_response);
}

ApiResult<void> call_no_content(const ApiClient& api, std::string path, std::string json_body,
                                std::optional<std::string> user_id) {
  const Call call{"POST", std::move(path), std::nullopt, std::move(json_body), std::move(user_id)};
  auto answer = authorized_call(api, call);
  if (!answer) return calyra::unexpected(std::move(answer).error());
  // The body of a successful answer is dropped unread.
  return {};
}

ApiResult<std::string> get_bytes(const ApiClient& api, std::string_view saved_page_uuid,
                                 std::optional<std::string> user_id) {
  const Call call{"GET", "/api/saved_pages/" + encode_path_segment(saved_page_uuid) + "/content", std::nullopt,
                  std::nullopt, std::move(user_id)};
  // Uses its own error mapper, since a failure here is about one saved page; the 401 handling is
  // the same.
  auto answer = call_with_retry(api, call, &map_saved_page_error);
  if (!answer) return calyra::unexpected(std::move(answer).error());
  return std::move(answer->body);
}

// Builds the request without sending it; the token is fixed here, so a repeat after a refresh
// needs a new request.
http::Request upload_zip(const ApiClient&, std::string url, std::string_view access_token, std::string zip_bytes) {
  http::Request request{"POST", std::move(url), {}, std::move(zip_bytes)};
  request.headers.emplace_back("Authorization", "Bearer " + std::string(access_token));
  request.headers.emplace_back("Content-Type", "application/zip");
  return request;
}

http::Request upload_zip_file(const ApiClient& api, std::string url, std::string_view access_token,
                              std::filesystem::path zip_file) {
  http::Request request = upload_zip(api, std::move(url), access_token, std::string());
  // Reset, not left as an empty string, so that the request carries the file as its one body.
  request.body.reset();
  request.body_file = std::move(zip_file);
  return request;
}

ApiResult<http::ResponseHead> authorized_get(const ApiClient& api, std::string url, std::string_view access_token,
                                             const http::StreamHandlers& handlers) {
  http::Request request{"GET", std::move(url), {}, std::nullopt};
  request.headers.emplace_back("Authorization", "Bearer " + std::string(access_token));
  // Goes straight to the streaming client: the body reaches the handlers in pieces, and the status
  // in the returned head, a 401 included, is for the caller to judge.
  auto head = api.http().stream(request, handlers);
  if (!head) return calyra::unexpected(pinning::pin_mismatch_message(head.error()));
  return std::move(*head);
}

}  // namespace calyra_app_shared::api
