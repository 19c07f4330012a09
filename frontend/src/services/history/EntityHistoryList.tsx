import { History } from "lucide-react";
import { useCallback, useMemo, type ReactNode } from "react";
import type { CalyraClient } from "../../client/client";
import { groupBursts, type FeedItem } from "./bursts";
import { inScope, itemMeta, metaLine } from "./entryMeta";
import { ENTITY_HISTORY_EMPTY, LOAD_MORE } from "./texts";
import { usePagedHistory } from "./usePagedHistory";

export const ENTITY_HISTORY_PAGE = 100;

export interface EntityHistoryListProps {
  client: CalyraClient;
  /** The entity, or the container whose own and contained changes are listed. */
  uuid: string;
  emptyText?: string;
  /** An element shown at the right of each item, such as an action on that point in time. */
  trailing?: (item: FeedItem) => ReactNode;
}

/** One entity's or container's changes as sentences, newest first, with note edits grouped. */
export function EntityHistoryList({ client, uuid, emptyText = ENTITY_HISTORY_EMPTY, trailing }: EntityHistoryListProps) {
  const read = useCallback(
    (beforeId: number | null) => client.getEntityHistory(uuid, { beforeId, limit: ENTITY_HISTORY_PAGE }),
    [client, uuid],
  );
  const history = usePagedHistory(client, read, ENTITY_HISTORY_PAGE);
  const items = useMemo(() => groupBursts(history.entries), [history.entries]);
  if (!history.loaded) return null;
  if (items.length === 0) {
    return (
      <div className="flex flex-col items-center gap-2 px-4 py-8 text-center text-sm text-muted-foreground">
        <History className="size-6" aria-hidden="true" />
        <p>{emptyText}</p>
      </div>
    );
  }
  const now = Date.now();
  return (
    <div className="flex flex-col">
      <ul className="flex flex-col">
        {items.map((item) => {
          const meta = itemMeta(item, now);
          return (
            <li key={item.key} className="flex items-start gap-2 border-b px-3 py-2 last:border-b-0">
              <div className="min-w-0 flex-1">
                <p className="text-sm break-words">{item.rendering.text}</p>
                <p className="text-xs text-muted-foreground">{metaLine([meta.time, meta.origin, inScope(meta.scope)])}</p>
              </div>
              {trailing ? <div className="shrink-0">{trailing(item)}</div> : null}
            </li>
          );
        })}
      </ul>
      {!history.exhausted && (
        <button
          type="button"
          className="m-2 self-center rounded-md border px-3 py-1 text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
          onClick={history.loadOlder}
        >
          {LOAD_MORE}
        </button>
      )}
    </div>
  );
}
