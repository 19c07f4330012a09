// The vault services' texts and storage key, in one place.

/** "0" while a module's vault section is collapsed, "1" (or absent) while expanded. */
export const sectionExpandedKey = (moduleId: string): string => `ui:vaults_expanded:${moduleId}`;

export const VAULTS_HEADING = "Vaults";
export const UNNAMED_VAULT = "Vault";
export const LOCKED_WORD = "locked";
export const LOCK_NOW = "Lock now";
export const lockLabel = (name: string): string => `Lock ${name}`;
export const NO_MATCHES = "No matches in this vault.";
export const NOTHING_SECURED = "Nothing secured yet — add items in Settings → Vaults.";

/** The name a vault is shown with: its own, or "Vault" when it has none. */
export const vaultDisplayName = (name: string): string => name || UNNAMED_VAULT;

// unlock dialog
export const unlockDialogName = (name: string): string => `Unlock ${name}`;
export const unlockHeading = (name: string): string => ` Unlock “${name}”`;
export const UNLOCK_PASSWORD_TEXT = "This vault’s contents are encrypted. Enter its password to unlock.";
export const UNLOCK_RECOVERY_TEXT = "Enter the recovery code you saved when this vault was created.";
export const PASSWORD_FIELD = "Vault password";
export const RECOVERY_FIELD = "XXXX-XXXX-XXXX-…";
export const USE_RECOVERY = "Forgot password? Use recovery code";
export const USE_PASSWORD = "Use password instead";
export const CANCEL = "Cancel";
export const UNLOCK = "Unlock";
export const UNLOCKING = "Unlocking…";
export const WRONG_PASSWORD = "Wrong password.";
export const WRONG_RECOVERY_CODE = "That recovery code is not correct.";
/** The native side's text for a wrong password or recovery code. */
export const WRONG_SECRET = "wrong-secret";

// new-vault dialog
export const NEW_VAULT = "New vault";
export const NEW_VAULT_HEADING = " New vault";
export const NEW_VAULT_TEXT =
  "A vault keeps its contents end-to-end encrypted — the server can never read them. Items you secure only appear after unlocking with this password.";
// Securing a container does not take back what the server already received.
export const NEW_VAULT_HISTORY_NOTE = "Items synced before securing remain in the server’s history until redaction ships.";
export const NAME_FIELD = "Vault name (e.g. Finance)";
export const NEW_PASSWORD_FIELD = "Vault password (min 8 characters)";
export const CONFIRM_FIELD = "Confirm password";
export const CREATE_VAULT = "Create vault";
export const CREATING = "Creating…";
export const TOO_SHORT = "Use at least 8 characters.";
export const MISMATCH = "Passwords don’t match.";
export const MIN_PASSWORD_LENGTH = 8;

// recovery step
export const SAVE_CODE_HEADING = "Save your recovery code";
export const SAVE_CODE_TEXT =
  "This is the ONLY other way into this vault. If you forget the password and lose this code, the contents are gone forever — it will never be shown again.";
export const COPY_CODE = "Copy recovery code";
export const COPIED = "Copied.";
export const SAVED_DONE = "I saved it — done";
