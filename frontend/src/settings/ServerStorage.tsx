import type { CalyraClient } from "../client/client";
import type { StorageUsage } from "../client/types";
import { serverStorageView } from "./logic";
import { noteClass } from "./parts";
import * as T from "./texts";
import { useLoadOnce } from "./useLoadOnce";

/** The server's figure, else the one last recorded by sync, else nothing. */
async function loadUsage(client: CalyraClient): Promise<StorageUsage | null> {
  try {
    return await client.fetchStorageUsage();
  } catch {
    return client.storageUsage();
  }
}

const FILL = { full: "bg-red-500", "nearly-full": "bg-orange-500", normal: "bg-primary" };

export function ServerStorage({ client }: { client: CalyraClient }) {
  const [usage] = useLoadOnce(() => loadUsage(client));
  if (usage.state === "loading") return <p className={noteClass}>{T.CHECKING_SERVER}</p>;
  if (usage.state === "failed" || !usage.value || typeof usage.value.usage_bytes !== "number") return null;
  const view = serverStorageView(usage.value);
  return (
    <div className="space-y-1.5">
      <div className="flex flex-wrap items-baseline justify-between gap-x-3 text-sm">
        <span className="font-medium">{T.SERVER_STORAGE}</span>
        <span className="tabular-nums">{view.line}</span>
      </div>
      {view.meter && (
        <div
          role="meter"
          aria-label={T.SERVER_METER}
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={view.meter.percent}
          data-level={view.meter.level}
          className="h-2 overflow-hidden rounded-full bg-muted"
        >
          <div className={`h-full rounded-full ${FILL[view.meter.level]}`} style={{ width: `${view.meter.fill}%` }} />
        </div>
      )}
      <p className={noteClass}>{T.SERVER_NOTE}</p>
    </div>
  );
}
