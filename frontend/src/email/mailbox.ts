// The rules of the email frame that need no screen: which folder and account
// are current, how a provider is named, what the "Keep" field commits and
// which banner the return from a provider shows.

import type { EmailAccountDto, EmailFolderDto } from "../client/types";
import { TEXT } from "./texts";

const PROVIDER_LABELS: Record<string, string> = { gmail: "Gmail", outlook: "Outlook" };

/** "Gmail", "Outlook", or any other provider id as it is. */
export function providerLabel(provider: string): string {
  return PROVIDER_LABELS[provider] ?? provider;
}

/** Each account's folders by account id, in the order the command returned them. */
export type FoldersByAccount = ReadonlyMap<number, readonly EmailFolderDto[]>;

export interface CurrentChoice {
  folder: EmailFolderDto | null;
  account: EmailAccountDto | null;
  /** The current account's folders (the targets of moves and archiving). */
  accountFolders: readonly EmailFolderDto[];
}

/**
 * The current folder: the one stored, else the first of all folders gathered
 * account by account in increasing account id. The current account is that
 * folder's, else the first account listed.
 */
export function currentFolder(
  accounts: readonly EmailAccountDto[],
  folders: FoldersByAccount,
  storedUuid: string | null,
): CurrentChoice {
  const gathered = [...accounts]
    .sort((a, b) => a.id - b.id)
    .flatMap((account) => folders.get(account.id) ?? []);
  const folder = gathered.find((f) => f.uuid === storedUuid) ?? gathered[0] ?? null;
  const account = (folder ? accounts.find((a) => a.id === folder.accountId) : undefined) ?? accounts[0] ?? null;
  return { folder, account, accountFolders: account ? (folders.get(account.id) ?? []) : [] };
}

/** What leaving the "Keep" field does: put the stored value back, nothing, or send a new limit. */
export type KeepCommit = { kind: "revert" } | { kind: "none" } | { kind: "send"; limit: number | null };

/**
 * Reads the "Keep" field's text against the stored limit: blank is null, a
 * whole number of zero or more is itself; anything else is refused.
 */
export function parseKeep(text: string, stored: number | null): KeepCommit {
  const trimmed = text.trim();
  let limit: number | null;
  if (trimmed === "") limit = null;
  else if (/^\d+$/.test(trimmed) && Number.isSafeInteger(Number(trimmed))) limit = Number(trimmed);
  else return { kind: "revert" };
  return limit === stored ? { kind: "none" } : { kind: "send", limit };
}

export interface Banner {
  kind: "success" | "error";
  text: string;
}

/**
 * The banner for a return from a provider's consent page, from the route's
 * `connected` and `mail_error` parameters; null when neither is there.
 * `sync` tells whether a sync should fetch the new mailbox.
 */
export function bannerFor(connected: string | null, mailError: string | null): (Banner & { sync: boolean }) | null {
  if (connected !== null) return { kind: "success", text: TEXT.bannerConnected, sync: true };
  if (mailError === null) return null;
  return { kind: "error", text: mailError === "denied" ? TEXT.bannerDenied : TEXT.bannerFailed, sync: false };
}
