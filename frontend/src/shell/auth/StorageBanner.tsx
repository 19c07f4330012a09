import type { CalyraClient } from "../../client/client";
import { getClient } from "../../client/getClient";
import { useLiveValue } from "../../client/liveQuery";
import type { StorageUsage } from "../../client/types";
import { formatBytes } from "../../services/formatBytes";

export const NEARLY_FULL = 0.8;

const readUsage = (client: CalyraClient) => client.storageUsage().then((answer) => answer ?? null);

/** Warns from 80 % of the server quota; from 100 % it says sync is paused. */
export function StorageBanner() {
  const usage = useLiveValue<StorageUsage | null>(getClient(), readUsage, null);

  if (!usage || usage.quota_bytes === null || !(usage.quota_bytes > 0)) return null;
  const ratio = usage.usage_bytes / usage.quota_bytes;
  if (!(ratio >= NEARLY_FULL)) return null;
  const full = ratio >= 1;
  return (
    <div
      role="status"
      data-level={full ? "full" : "nearly-full"}
      className={
        full
          ? "border-b bg-red-100 px-4 py-2 text-sm text-red-950 dark:bg-red-950 dark:text-red-100"
          : "border-b bg-orange-100 px-4 py-2 text-sm text-orange-950 dark:bg-orange-950 dark:text-orange-100"
      }
    >
      {full ? "Your server storage is full" : "Your server storage is almost full"} — {formatBytes(usage.usage_bytes)} of{" "}
      {formatBytes(usage.quota_bytes)} used.{" "}
      {full
        ? "Sync is paused until you delete some saved pages, attachments or mail. Your changes are kept on this device meanwhile."
        : "Delete saved pages, attachments or mail to stay under the limit."}
    </div>
  );
}
