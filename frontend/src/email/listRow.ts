// The one row shape of both message lists.

import type { EmailMessageDto, OnlineMessageSummary } from "../client/types";

/** A list row: the local id as text or the provider message id as `key`, and what the row shows. */
export type ListRow = Omit<OnlineMessageSummary, "providerMessageId"> & { key: string };

function row(key: string, m: Omit<ListRow, "key">): ListRow {
  const { fromName, fromAddr, subject, snippet, sentAt, isRead, isStarred, hasAttachments } = m;
  return { key, fromName, fromAddr, subject, snippet, sentAt, isRead, isStarred, hasAttachments };
}

export const localRow = (m: EmailMessageDto): ListRow => row(String(m.id), m);

export const onlineRow = (m: OnlineMessageSummary): ListRow => row(m.providerMessageId, m);
