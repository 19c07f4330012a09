// The rules of message lists, readers and replies that need no screen.

import type { EmailFolderDto } from "../client/types";
import type { ReplyKind, ReplyPrefill } from "./frame";

/** Which list a folder shows: its drafts, its local messages, or the provider's. */
export function listKind(folder: EmailFolderDto): "drafts" | "local" | "online" {
  if (folder.kind === "drafts") return "drafts";
  return folder.offlinePolicy === "offline" ? "local" : "online";
}

/** The addresses of a stored JSON list; unreadable text or a non-list is empty, non-text entries are dropped. */
export function parseAddressList(json: string | null | undefined): string[] {
  if (typeof json !== "string") return [];
  try {
    const value: unknown = JSON.parse(json);
    return Array.isArray(value) ? value.filter((a): a is string => typeof a === "string") : [];
  } catch {
    return [];
  }
}

/** Address-field text split at commas, trimmed, without empty entries. */
export function splitAddresses(text: string): string[] {
  return text
    .split(",")
    .map((a) => a.trim())
    .filter((a) => a !== "");
}

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

/** A list's date of a stored timestamp: the time today (UTC), else "Mar 5", with the year when it is not this one. */
export function shortDate(timestamp: string | null | undefined, now: Date = new Date()): string {
  if (!timestamp) return "";
  const date = timestamp.slice(0, 10);
  const today = now.toISOString().slice(0, 10);
  if (date === today) return timestamp.slice(11, 16);
  const [year, month, day] = date.split("-");
  if (!year || !month || !day) return date;
  const monthNumber = Number(month);
  const name = MONTHS[monthNumber - 1] ?? String(monthNumber);
  const text = `${name} ${Number(day)}`;
  return year === today.slice(0, 4) ? text : `${text} ${year}`;
}

/** An attachment's size: "1023 B", "2 KB", "1.5 MB". */
export function sizeLabel(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

/** Text with the four characters that HTML reads as markup replaced. */
export function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

// A message body from the provider is shown inline: without this policy its
// remote images (tracking pixels) and style sheets would load the moment the
// message opens. Remote images load only when the user asks for them.
const BODY_POLICY = "default-src 'none'; style-src 'unsafe-inline'; img-src data:";
const BODY_POLICY_WITH_IMAGES = "default-src 'none'; style-src 'unsafe-inline'; img-src data: http: https:";

/** The inline document of an online message: its HTML, else its text escaped in a pre block, behind the policy. */
export function onlineBodyDocument(bodyHtml: string | null, bodyText: string | null, allowImages: boolean): string {
  const policy = allowImages ? BODY_POLICY_WITH_IMAGES : BODY_POLICY;
  const body =
    bodyHtml ?? `<pre style="white-space:pre-wrap;font-family:sans-serif">${escapeHtml(bodyText ?? "")}</pre>`;
  return `<meta http-equiv="Content-Security-Policy" content="${policy}">${body}`;
}

/** The first other archive folder of the account, the target of "Archive". */
export function archiveTarget(folders: readonly EmailFolderDto[], currentId: number): EmailFolderDto | null {
  return folders.find((f) => f.kind === "archive" && f.id !== currentId) ?? null;
}

/** The folders a message can be moved to: the account's others, without drafts. */
export function moveTargets(folders: readonly EmailFolderDto[], currentId: number): EmailFolderDto[] {
  return folders.filter((f) => f.id !== currentId && f.kind !== "drafts");
}

/** What a reply or forward is built from. */
export interface RepliedMessage {
  subject: string;
  fromAddr: string;
  toAddrs: readonly string[];
  ccAddrs: readonly string[];
  providerMessageId: string;
  providerThreadId: string | null;
}

const ALREADY_PREFIXED = /^(re|fwd):/i;

/** The start of a reply, reply to all or forward; the own address is left out of a reply to all. */
export function replyPrefill(message: RepliedMessage, kind: ReplyKind, ownAddress: string | null): ReplyPrefill {
  const prefix = kind === "forward" ? "Fwd: " : "Re: ";
  const subject = ALREADY_PREFIXED.test(message.subject.trim()) ? message.subject : prefix + message.subject;
  const own = (ownAddress ?? "").trim().toLowerCase();
  const others = (list: readonly string[]) => list.map((a) => a.trim()).filter((a) => a !== "" && a.toLowerCase() !== own);
  let to = "";
  let cc = "";
  if (kind === "reply") to = message.fromAddr;
  else if (kind === "reply_all") {
    to = [message.fromAddr, ...others(message.toAddrs)].filter((a) => a !== "").join(", ");
    cc = others(message.ccAddrs).join(", ");
  }
  const forward = kind === "forward";
  return {
    to,
    cc,
    subject,
    replyKind: kind,
    inReplyToProviderMessageId: forward ? null : message.providerMessageId,
    inReplyToThreadId: forward ? null : message.providerThreadId,
  };
}

/** A status word with its first letter in capitals. */
export function statusWord(status: string): string {
  return status.charAt(0).toUpperCase() + status.slice(1);
}
