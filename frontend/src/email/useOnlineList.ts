import { useCallback, useEffect, useRef, useState } from "react";
import type { CalyraClient } from "../client/client";
import { errorText } from "../client/errorText";
import { onlineRow, type ListRow } from "./listRow";
import { PAGE_SIZE } from "./useLocalList";

/**
 * An online-only folder's messages from the provider, page by page. Only the
 * latest request's answer counts. Not refetched on change notifications:
 * read and star marks are patched in and moved or trashed rows removed here.
 */
export function useOnlineList(client: CalyraClient, accountUuid: string | null, folderUuid: string | null) {
  const [rows, setRows] = useState<ListRow[]>([]);
  const [nextToken, setNextToken] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const ticket = useRef(0);

  const load = useCallback(
    (pageToken: string | null) => {
      if (!accountUuid || !folderUuid) return;
      const mine = ++ticket.current;
      setLoading(true);
      setError(null);
      client.listOnlineMessages(accountUuid, folderUuid, pageToken, PAGE_SIZE).then(
        (page) => {
          if (mine !== ticket.current) return;
          const fresh = (Array.isArray(page?.messages) ? page.messages : []).map(onlineRow);
          setRows((before) => (pageToken === null ? fresh : [...before, ...fresh]));
          setNextToken(page?.nextPageToken ?? null);
          setLoading(false);
        },
        (failure) => {
          if (mine !== ticket.current) return;
          setError(errorText(failure));
          setLoading(false);
        },
      );
    },
    [client, accountUuid, folderUuid],
  );

  useEffect(() => {
    setRows([]);
    setNextToken(null);
    load(null);
    return () => {
      ticket.current++;
    };
  }, [load]);

  return {
    rows,
    loading,
    error,
    hasMore: nextToken !== null,
    loadMore: () => nextToken !== null && load(nextToken),
    patch: (key: string, changes: Partial<ListRow>) => setRows((rs) => rs.map((r) => (r.key === key ? { ...r, ...changes } : r))),
    remove: (key: string) => setRows((rs) => rs.filter((r) => r.key !== key)),
  };
}
