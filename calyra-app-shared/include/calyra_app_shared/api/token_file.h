// The token file: "auth.json" directly in the data directory of a store
// name, holding the session of the one user signed in on this device.
//
// Content: the JSON text of AuthTokens in exactly this layout (no newline
// after the brace):
//   {
//     "user_id": "…",
//     "email": "…",
//     "access_token": "…",
//     "refresh_token": "…",
//     "server": "…"
//   }
// "server" is the base URL of the server the session was made with: the
// tokens are a credential of that server only, and a run against another
// server (QIRO_SERVER_URL changed) finds no session in the file, which it
// leaves as it is. A file of an older version has no "server"; it is bound
// at its next save.
// At rest the text is sealed when the desktop's Secret Service answers: a
// random 32-byte key kept there under the store name (secret_store.h) seals
// it with XChaCha20-Poly1305 behind the header "QIRO-SEALED-1\n". Without a
// Secret Service the plain text is written, readable by its owner alone
// (0600), and the data directory is made 0700. A file whose first non-blank
// byte is "{" is read as plain text whatever the store says; a sealed file
// whose key is gone gives no session.
//
// Saving writes a temporary file (0600) beside "auth.json", flushes it to
// disk and renames it over the old one, so a crash leaves the old session or
// the new one, never a torn file. No lock guards the file: the last save or
// delete to finish decides what it holds.
#pragma once

#include <optional>
#include <string_view>

#include "calyra_app_shared/api/api_error.h"
#include "calyra_app_shared/api/auth_tokens.h"
#include "calyra_app_shared/api/secret_store.h"

namespace calyra_app_shared::api {

inline constexpr std::string_view kAuthFileName = "auth.json";
inline constexpr std::string_view kServerMember = "server";

// The stored session, or none when there is no readable, well-formed file.
// Never an error: an unresolvable data directory, a missing, unreadable or
// unsealable file, malformed JSON, a member of the four missing, given twice
// or not a string, text after the object other than white space, and a user
// id that could not name a file (paths::is_valid_user_id) all give none.
// Members may come in any order; others are skipped.
std::optional<AuthTokens> load_auth_file(std::string_view store_name,
                                         const SecretStore& secrets = system_secret_store());
// As load_auth_file, and none as well when the file names a server other
// than `server` (empty: any server).
std::optional<AuthTokens> load_auth_file_for(std::string_view store_name, std::string_view server,
                                             const SecretStore& secrets = system_secret_store());

// Replaces the file with exactly this session. Errors: "path: " and the data
// directory's failure, or the system's message of the failed write.
ApiResult<void> save_auth_file(std::string_view store_name, const AuthTokens& tokens,
                               const SecretStore& secrets = system_secret_store());
// As save_auth_file, the session bound to `server` (empty: to none).
ApiResult<void> save_auth_file_for(std::string_view store_name, std::string_view server, const AuthTokens& tokens,
                                   const SecretStore& secrets = system_secret_store());

// Removes the file; a missing one is success. Errors as for saving.
ApiResult<void> delete_auth_file(std::string_view store_name);

// The file's JSON text in the layout above (before sealing); without
// "server" when `server` is empty.
std::string auth_file_text(const AuthTokens& tokens, std::string_view server = {});

}  // namespace calyra_app_shared::api
