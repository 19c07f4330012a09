// What the email frame hands to the message list, the readers and compose.

import type { CalyraClient } from "../client/client";
import type { EmailAccountDto, EmailDraftDto, EmailFolderDto } from "../client/types";

/** The selected message: a local one by id, an online one by its provider id. */
export type Selection = { kind: "local"; id: number } | { kind: "online"; id: string } | null;

export type ReplyKind = "reply" | "reply_all" | "forward";

/** What a reply or forward starts with. */
export interface ReplyPrefill {
  to: string;
  cc: string;
  subject: string;
  replyKind: ReplyKind;
  inReplyToProviderMessageId: string | null;
  inReplyToThreadId: string | null;
}

/** An open compose screen: for one account, on a draft or a new message, maybe a reply. */
export interface ComposeState {
  accountId: number;
  draftId: number | null;
  prefill: ReplyPrefill | null;
  /** the draft opened, whose fields the screen starts with */
  draft: EmailDraftDto | null;
}

export interface EmailFrame {
  client: CalyraClient;
  account: EmailAccountDto | null;
  folder: EmailFolderDto | null;
  /** The current account's folders, for moves and the archive target. */
  accountFolders: readonly EmailFolderDto[];
  /** The current account's own address (left out of reply-all). */
  emailAddress: string | null;
  narrow: boolean;
  selection: Selection;
  select(selection: Selection): void;
  openCompose(state: ComposeState): void;
  closeCompose(): void;
  selectFolder(uuid: string): void;
}
