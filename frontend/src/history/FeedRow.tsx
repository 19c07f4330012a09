import type { FeedItem } from "../services/history/bursts";
import { inScope, itemMeta, metaLine } from "../services/history/entryMeta";
import { moduleIcon } from "./HistorySidebar";

/** One change (or one burst of page edits): its module's icon, its sentence, and when, where and from where. */
export function FeedRow({ item, now, onOpen }: { item: FeedItem; now: number; onOpen: (() => void) | null }) {
  const Icon = moduleIcon(item.rendering.module);
  const meta = itemMeta(item, now);
  const body = (
    <>
      <Icon className="mt-0.5 size-4 shrink-0 text-muted-foreground" aria-hidden="true" />
      <span className="flex min-w-0 flex-1 flex-col">
        <span className="truncate text-sm" title={item.rendering.text}>
          {item.rendering.text}
        </span>
        <span className="truncate text-xs text-muted-foreground">{metaLine([meta.time, inScope(meta.scope), meta.origin])}</span>
      </span>
    </>
  );
  const frame = "flex w-full items-start gap-3 px-4 py-2 text-left";
  return onOpen ? (
    <button type="button" className={`${frame} rounded-md hover:bg-accent focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-ring`} onClick={onOpen}>
      {body}
    </button>
  ) : (
    <div className={frame}>{body}</div>
  );
}
