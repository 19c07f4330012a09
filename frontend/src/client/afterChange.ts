// What follows a successful operation, by the native command that carries
// it: a change of stored data tells the subscribers at once and starts a
// sync ("change"); a few only tell ("notify") or only sync ("sync"); reads
// and the operations that change nothing the screens show do neither.
// Both clients follow this one table: the native one by the command it
// invokes, the web one by the engine operation or server call that serves
// the same command.

export type AfterChange = "change" | "notify" | "sync" | "none";

const CHANGE_PREFIX = /^(add_|set_|update_|delete_|move_|reorder_|rename_|remove_|complete_|secure_|unsecure_)/;

const EXCEPTIONS: Readonly<Record<string, AfterChange>> = {
  logout: "notify",
  delete_account: "notify",
  unlock_vault: "notify",
  unlock_vault_with_recovery: "notify",
  relock_vault: "notify",
  change_vault_password: "sync",
  change_vault_password_with_recovery: "sync",
  online_message_action: "sync",
  create_vault: "change",
  queue_email_draft_send: "change",
  disconnect_mail_account: "change",
  // the Markdown import's batches: the import tells and syncs once, when its page is whole
  add_note_blocks: "none",
};

/** What follows a success of `command` (a native command's name). */
export function afterChange(command: string): AfterChange {
  return EXCEPTIONS[command] ?? (CHANGE_PREFIX.test(command) ? "change" : "none");
}

/** The native command's name of an engine operation: lower camel case back to snake case. */
export function commandOf(operation: string): string {
  return operation.replace(/[A-Z]/g, (letter) => `_${letter.toLowerCase()}`);
}

/** Runs the steps `after` asks for on `client`; a failed sync is left to the sync status. */
export function followChange(client: { emitChange(): void; syncNow(): Promise<void> }, after: AfterChange): void {
  if (after === "change" || after === "notify") client.emitChange();
  if (after === "change" || after === "sync") client.syncNow().catch(() => {});
}
