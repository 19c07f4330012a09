// The settings dialog's texts, in one place.
import { APP_VERSION } from "../client/config";

export const SETTINGS = "Settings";
export const CLOSE = "Close";
export const LOADING = "Loading…";

export const ACCOUNT = "Account";
export const SIGNED_IN = "Signed in";
export const SIGN_OUT = "Sign out";

export const APPEARANCE = "Appearance";
export const THEME_LEGEND = "Theme";
export const LOOK_LEGEND = "Light or dark";
export const LOOK_CHOICES = [
  { value: "system", label: "System", hint: "Follow the device setting." },
  { value: "light", label: "Light", hint: null },
  { value: "dark", label: "Dark", hint: null },
] as const;
export const DEVICE_ONLY = "Remembered on this device only.";

export const DEVICES = "Devices";
export const DEVICES_FAILED = "Couldn’t load devices.";
export const TRY_AGAIN = "Try again";
export const NO_DEVICES = "No devices seen yet.";
export const OTHER_BUILD = `This build is v${APP_VERSION}`;

export const STORAGE = "Storage";
export const CHECKING_SERVER = "Checking server storage…";
export const SERVER_STORAGE = "Server storage";
export const SERVER_METER = "Server storage used";
export const SERVER_NOTE =
  "What your account occupies on the server: your synced data plus saved-page and mail files. The breakdown below is this device’s local copy, so the two differ.";
export const CALCULATING = "Calculating…";
export const LOCAL_FAILED = "Couldn’t load storage usage.";
export const NO_LOCAL_DATA = "No data stored yet.";
export const RING_LABEL = "Storage usage by app";
export const TOTAL = "total";

export const VAULTS = "Vaults";
export const NEW_VAULT = "New vault";
export const VAULTS_NOTE =
  "Vaults keep their items end-to-end encrypted — the server can never read them. Items synced before securing remain in the server’s history until redaction ships.";
export const NO_VAULTS = "No vaults yet.";
export const VAULT_NAME = "Vault name";
export const UNLOCK = "Unlock";
export const LOCK_NOW = "Lock now";
export const deleteVaultLabel = (name: string) => `Delete vault ${name}`;
export const AUTO_LOCK_AFTER = "Auto-lock after";
export const AUTO_LOCK_FIELD = "Auto-relock interval";
export const AUTO_LOCK_CHOICES = [
  { secs: 60, label: "1 minute" },
  { secs: 300, label: "5 minutes" },
  { secs: 900, label: "15 minutes" },
  { secs: 3600, label: "1 hour" },
  { secs: 0, label: "Never (until app close)" },
] as const;
export const CHANGE_PASSWORD = "Change password";
export const CURRENT_PASSWORD = "Current password or recovery code";
export const NEW_PASSWORD = "New password";
export const SAVE = "Save";
export const SECURED_ITEMS = "Secured items";
export const lockedMembers = (n: number) => (n > 0 ? `${n} encrypted item(s) — unlock to manage.` : "Unlock to manage.");
export const NOTHING_SECURED = "Nothing secured yet.";
export const REMOVE = "Remove";
export const CONTAINER_FIELD = "Container to secure";
export const ADD_ITEM = "Add an item to this vault…";
export const SECURE = "Secure";
export const deleteVaultTitle = (name: string) => `Delete vault “${name}”?`;
export const DELETE_LOCKED_TEXT =
  "This vault is LOCKED — deleting it abandons its encrypted contents forever, everywhere. This cannot be undone.";
export const DELETE_UNLOCKED_TEXT =
  "This permanently deletes the vault AND everything inside it, on every device. This cannot be undone.";
export const DELETE_FOREVER = "Delete forever";
export const CANCEL = "Cancel";

export const YOUR_DATA = "Your data";
export const EXPORT_TEXT =
  "Download everything as a .zip — tasks, notes, events, projects, reading list with offline pages, and vaults (still encrypted). Email stays with your mail provider.";
export const EXPORT = "Export";
export const EXPORTING = "Exporting…";
export const IMPORT_TEXT =
  "Restore a Qirō export into this account. Existing items are kept; imported vaults unlock with their original passwords.";
export const IMPORT = "Import…";
export const IMPORTING = "Importing…";

export const DANGER_ZONE = "Danger zone";
export const DANGER_TEXT = "Permanently delete this account and everything in it.";
export const DELETE_ACCOUNT = "Delete account…";
export const DELETE_TITLE = "Delete this account";
export const ERASE_BEFORE = "This ";
export const ERASE_WORDS = "permanently erases";
export const ERASE_AFTER =
  " your account and every task, note, event, project and reading-list page on the server — including offline page copies and your encrypted vaults. Vault contents cannot be recovered by anyone, including us.";
export const OTHER_DEVICES = "Other signed-in devices will be signed out; anything not yet synced from them is lost.";
export const CANNOT_UNDO = "This cannot be undone. Consider exporting your data first.";
export const confirmField = (phrase: string) => `Type ${phrase} to confirm`;
export const YOUR_PASSWORD = "Your password";
export const DELETING = "Deleting…";

export const PRODUCT_VERSION = `Qirō v${APP_VERSION}`;
export const MS_STORE = " (Microsoft Store)";
export const DOWNLOAD = "Download the desktop app & extension";
export const HELP = "Help & docs";
export const RATE = "Rate Qirō";
export const TERMS = "Terms";
export const PRIVACY = "Privacy";
