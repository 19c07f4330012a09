// What a route answers: a status, a body and its content type. Failures are
// answers too: a route returns Reply, whose error side is the error answer,
// so TRY/LET end a route with the right status in one line:
//   a CoreError (the state database failed)      -> 500 {"error": …}
//   a json::Error (the request body did not read) -> 400 {"error": …}
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/json/error.h"
#include "calyra_core/try.h"

namespace devserver {

struct Answer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  // Further response headers, as sent.
  std::vector<std::pair<std::string, std::string>> headers = {};

  Answer() = default;
  Answer(int s, std::string b, std::string type = "application/json")
      : status(s), body(std::move(b)), content_type(std::move(type)) {}
  Answer(const calyra_core::CoreError& e);  // NOLINT: implicit on purpose, see above
  Answer(const calyra_core::json::Error& e);  // NOLINT
};

using Reply = std::expected<Answer, Answer>;

// {"error": message} with the status.
Answer error_answer(int status, std::string_view message);
// {"error": message, "code": code} with the status.
Answer coded_error(int status, std::string_view message, std::string_view code);
// 200 with a compact JSON body.
Answer json_answer(std::string body);
// 200 {}: the answer of requests whose success carries nothing.
Answer empty_object();

// Content the user's own data holds (a saved page, a mail body) opens on the
// origin that also holds the signed-in session: it is sandboxed, so that no
// script of it runs with that origin, and never sniffed into another type.
Answer sandboxed(Answer a);
// Bytes the browser saves as the named file instead of showing them.
Answer download(Answer a, std::string_view filename);

}  // namespace devserver
