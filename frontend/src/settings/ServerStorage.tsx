import type { CalyraClient } from "../client/client";
import type { StorageUsage } from "../client/types";
import { Meter } from "../services/progress/Meter";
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
        <Meter
          label={T.SERVER_METER}
          value={view.meter.percent}
          fill={view.meter.fill}
          fillClass={FILL[view.meter.level]}
          data-level={view.meter.level}
        />
      )}
      <p className={noteClass}>{T.SERVER_NOTE}</p>
    </div>
  );
}
