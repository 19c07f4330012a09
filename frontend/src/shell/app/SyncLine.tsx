import { useEffect, useReducer } from "react";
import { APP_VERSION } from "../../client/config";
import { getClient } from "../../client/getClient";

const STATUSES: Record<string, { text: string; dot: string }> = {
  syncing: { text: "Syncing", dot: "bg-amber-500" },
  offline: { text: "Offline", dot: "bg-neutral-400" },
  error: { text: "Error", dot: "bg-red-500" },
  warning: { text: "Warning", dot: "bg-orange-500" },
  signed_out: { text: "Signed out", dot: "bg-red-500" },
  security_error: { text: "Security check failed", dot: "bg-red-500" },
  unverified: { text: "Verify your email", dot: "bg-orange-500" },
  over_quota: { text: "Storage full", dot: "bg-red-500" },
};
const IDLE = { text: "Idle", dot: "bg-green-500" };

/** What the rail shows for a sync status. */
export const syncStatusView = (status: string) => STATUSES[status] ?? IDLE;

/** The rail's sync line: a coloured dot, the status (detail as tooltip) and the version. */
export function SyncLine() {
  const client = getClient();
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => client.subscribe(redraw), [client]);
  const view = syncStatusView(client.syncStatus());
  const detail = client.syncStatusDetail();
  return (
    <div className="flex items-center gap-2 text-xs text-muted-foreground" data-testid="sync-line">
      <span className={`size-2 shrink-0 rounded-full ${view.dot}`} />
      <span title={detail ?? undefined} className="truncate">
        {view.text}
      </span>
      <span className="ml-auto">v{APP_VERSION}</span>
    </div>
  );
}
