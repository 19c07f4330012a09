// How an unsuccessful answer of the server becomes an `ApiError`.
//
// None of these fail: a body that is not JSON or not UTF-8 only changes which
// message is chosen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calyra_app_shared/api/error.h"

namespace calyra_app_shared::api {

// The error for an answer outside 200..299 with these body bytes:
//   403 {"code":"email_unverified"}        EmailUnverified
//   409                                    the body's "error" string alone, else "conflict"
//   507 {"code":"storage_quota_exceeded"}  QuotaExceeded with "usage_bytes" and
//                                          "quota_bytes" (0 unless a non-negative integer)
//   anything else                          "HTTP <code> <reason>: " + server_error_message
ApiError map_api_error(std::uint16_t status, std::string_view body);

// The server's message in an error answer: the JSON "error" string, else the
// trimmed text, else (empty text or an HTML page) a text chosen by the status.
std::string server_error_message(std::uint16_t status, std::string_view text);

// For the content of a saved page: 404 and 410 are ContentUnavailable, every
// other status is map_api_error.
ApiError map_saved_page_error(std::uint16_t status, std::string_view body);

// The phrase of the IANA HTTP status code registry ("Not Found"), or none for
// a code without one.
std::optional<std::string_view> reason_phrase(std::uint16_t status);

// "404 Not Found"; "599 <unknown status code>" for a code without a phrase.
std::string status_text(std::uint16_t status);

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD (one per
// maximal ill-formed subpart).
std::string utf8_lossy(std::string_view bytes);

}  // namespace calyra_app_shared::api
