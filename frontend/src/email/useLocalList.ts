import { useCallback, useEffect, useState } from "react";
import type { CalyraClient } from "../client/client";
import { useLiveQuery } from "../client/liveQuery";
import type { EmailMessageDto } from "../client/types";

export const PAGE_SIZE = 50;

interface Loaded {
  folderId: number;
  messages: EmailMessageDto[];
  total: number;
}

const NOTHING: Loaded = { folderId: -1, messages: [], total: 0 };

/**
 * An offline folder's messages, newest first, from the top by a growing
 * limit (50 a page), with the folder's total; reloaded on every change.
 * The page count starts again for each folder.
 */
export function useLocalList(client: CalyraClient, folderId: number | null) {
  const [pages, setPages] = useState(1);
  useEffect(() => setPages(1), [folderId]);
  const fetcher = useCallback(async (): Promise<Loaded> => {
    const id = folderId!;
    const [messages, total] = await Promise.all([
      client.listEmailMessages(id, 0, PAGE_SIZE * pages),
      client.countEmailMessages(id),
    ]);
    return { folderId: id, messages: Array.isArray(messages) ? messages : [], total: typeof total === "number" ? total : 0 };
  }, [client, folderId, pages]);
  const loaded = useLiveQuery(client, folderId === null ? null : fetcher, NOTHING, "email:messages");
  // the rows of the folder before stay hidden until this folder's arrive
  const current = loaded.folderId === folderId ? loaded : NOTHING;
  return {
    messages: current.messages,
    total: current.total,
    hasMore: current.messages.length < current.total,
    loadMore: () => setPages((p) => p + 1),
  };
}
