import { useEffect } from "react";
import type { CalyraClient } from "./client";

export const VISIBILITY_SYNC_GAP_MS = 5000;

/**
 * Asks for a sync when the window comes back into view, at most once every
 * 5 s (at once again if the clock went back before the last ask, which
 * would otherwise hold every ask back until it caught up). Nothing at start
 * (the native side syncs on its own schedule) and nothing when the window
 * is hidden; a failed sync is ignored.
 */
export function useVisibilitySync(client: CalyraClient): void {
  useEffect(() => {
    let last: number | null = null;
    const onChange = () => {
      if (document.visibilityState !== "visible") return;
      const now = Date.now();
      if (last !== null && now >= last && now - last < VISIBILITY_SYNC_GAP_MS) return;
      last = now;
      client.syncNow().catch(() => {});
    };
    document.addEventListener("visibilitychange", onChange);
    return () => document.removeEventListener("visibilitychange", onChange);
  }, [client]);
}
