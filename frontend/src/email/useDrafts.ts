import { useCallback } from "react";
import type { CalyraClient } from "../client/client";
import { useLiveQuery } from "../client/liveQuery";
import type { EmailDraftDto } from "../client/types";

const NONE: EmailDraftDto[] = [];

/** An account's drafts, most recently updated first; reloaded on every change, so their status follows sync. */
export function useDrafts(client: CalyraClient, accountId: number | null): EmailDraftDto[] {
  const fetcher = useCallback(
    () => client.listEmailDrafts(accountId!).then((list) => (Array.isArray(list) ? list : NONE)),
    [client, accountId],
  );
  return useLiveQuery(client, accountId === null ? null : fetcher, NONE, "email:drafts");
}
