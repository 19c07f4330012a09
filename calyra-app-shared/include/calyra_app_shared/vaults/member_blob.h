// Sealing vault members into blobs and opening them again.
//
// The sealed plaintext of a member is the compact JSON object
//   {"data":<its create value>,"entity_type":"task","updated_at":"..."}
// sealed under the vault key and bound to the vault and the member's uuid
// (which is also the blob's uuid), so a blob moved to another vault or
// member fails to open.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "calyra_app_shared/vaults/vault_error.h"
#include "calyra_core/models/vault.h"
#include "calyra_core/parse.h"
#include "calyra_core/sqlite.h"
#include "calyra_vault_crypto/secret_key.h"

namespace calyra_app_shared::vaults {

using calyra_vault_crypto::Bytes;
using calyra_vault_crypto::SecretKey;

// An opened blob, ready to be replayed as its member's create.
struct OpenedMember {
  std::string entity_type;  // "" when the plaintext names none
  std::string uuid;         // the blob's uuid, never read from the plaintext
  std::string updated_at;   // "1970-01-01 00:00:00" when the plaintext has none
  std::string data;         // compact JSON text; "null" when absent
};

// The sealed plaintext of a member, sealed for `vault_uuid` / `entity_uuid`.
VaultResult<Bytes> seal_member_blob(const SecretKey& key, std::string_view vault_uuid, std::string_view entity_uuid,
                                    std::string_view entity_type, std::string_view updated_at,
                                    const calyra_core::parse::Json& data);

// Opens a blob. Any failure to decrypt (wrong key, damaged bytes, a blob
// sealed for another vault or uuid) is WrongSecret; a plaintext that is not
// one JSON value is the reader's error.
VaultResult<OpenedMember> open_member_blob(const SecretKey& key, std::string_view vault_uuid,
                                           std::string_view entity_uuid, std::span<const std::uint8_t> sealed);

// Snapshots the live member `entity_uuid`, seals it into `vault`, stores the
// blob and records the vault_blob operation that carries it: "create" when
// it had no live blob, "update" (field "content") when its live blob is in
// this vault. A member whose live blob sits in another vault records a
// "delete" of that blob and a "create" in this one, since other devices never
// move a blob on an update. A member without a snapshot (not live, or of a
// type without one) does nothing. No transaction is taken.
VaultResult<void> seal_member(const calyra_core::sql::Connection& conn, const calyra_core::models::vault::Vault& vault,
                              const SecretKey& key, std::string_view entity_type, std::string_view entity_uuid);

}  // namespace calyra_app_shared::vaults
