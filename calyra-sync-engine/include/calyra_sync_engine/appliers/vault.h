// The appliers of pulled "vault" and "vault_blob" operations. They write the
// two vault tables only: never a key in memory, never a member's plaintext
// row (bringing an unlocked vault up to date after a pull is the vaults'
// own job).
//
// The values every device writes:
//   vault create            {"apps":[..],"auto_relock_secs":N,"kdf_params":{..},"name":"..",
//                            "position":N,"salt_pw":"b64","salt_rc":"b64",
//                            "wrapped_key_pw":"b64","wrapped_key_rc":"b64"}
//   vault update "rewrap"   {"salt_pw":"b64","wrapped_key_pw":"b64"}
//   vault update "settings" any of {"apps":[..],"auto_relock_secs":N,"name":".."}
//   vault update "position" N
//   blob create             {"ciphertext":"b64","vault_uuid":".."}
//   blob update "content"   the same object, or a bare base64 string
//   deletes                 no value
//
// A key that is absent takes its default (a create of a vault without
// value is a vault named '' with kdf_params '{}'). A key of another JSON type
// than the one above, a salt, wrapped key or ciphertext that is not canonical
// base64, and kdf_params that no key derivation would take (unreadable,
// another algorithm, costs out of bounds) refuse the whole operation with
// EngineError::InvalidArgument ("vault name: invalid type: ...",
// "vault kdf_params: key derivation failed: memory cost is too small",
// "vault_blob base64: Invalid padding", ...); nothing of it is written.
//
// kdf_params and apps are stored as compact JSON with object keys in
// ascending order ({"algo":..,"m_kib":..,"p":..,"t":..}).
//
// Vault: create if absent (a tombstone stays one); updates pass the
// last-writer-wins test on updated_at (a tombstoned vault still takes
// them); an unknown field is EngineError::UnknownField. Delete tombstones
// the vault's live blobs (emptying them), then the vault.
//
// Blob: create under a live vault if absent. A tombstoned blob is revived by
// a create newer than its tombstone (its sealer brought the member back);
// an older create leaves it. Updates skip tombstones, never move a blob to
// another vault and ignore other fields (never UnknownField). Delete
// tombstones and empties it.
#pragma once

#include <string_view>

#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine::vault {

EngineResult<void> apply_vault(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                               OptText value, std::string_view ts);

EngineResult<void> apply_vault_blob(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                    OptText value, std::string_view ts);

}  // namespace calyra_sync_engine::vault
