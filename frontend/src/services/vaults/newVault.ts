import { MIN_PASSWORD_LENGTH, MISMATCH, TOO_SHORT, UNNAMED_VAULT } from "./texts";

export type NewVaultCheck = { ok: true; name: string } | { ok: false; error: string };

/** The new-vault form checked in order: length, then the confirmation; the name trimmed or "Vault". */
export function checkNewVault(name: string, password: string, confirm: string): NewVaultCheck {
  // counted in characters, so an emoji is one and not two
  if ([...password].length < MIN_PASSWORD_LENGTH) return { ok: false, error: TOO_SHORT };
  if (confirm !== password) return { ok: false, error: MISMATCH };
  return { ok: true, name: name.trim() || UNNAMED_VAULT };
}
