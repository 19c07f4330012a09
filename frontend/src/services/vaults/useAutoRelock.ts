import { useEffect } from "react";
import type { CalyraClient } from "../../client/client";
import { RELOCK_POLL_MS, vaultsToRelock } from "./relock";

/**
 * Locks every open vault whose relock time has passed without user
 * activity. Activity is the mount and then every pointer or key press in
 * the window, caught before any field can stop it. The vaults are looked at
 * every 15 seconds, and at once when the window is shown again, since a
 * hidden window's timers may be slowed. Failures are ignored; everything
 * stops on unmount.
 */
export function useAutoRelock(client: CalyraClient): void {
  useEffect(() => {
    let last = Date.now();
    let stopped = false;
    const touch = () => {
      last = Date.now();
    };
    const poll = async () => {
      const idleSecs = (Date.now() - last) / 1000;
      try {
        const due = vaultsToRelock(await client.listVaults(), idleSecs);
        if (!stopped) for (const uuid of due) client.relockVault(uuid).catch(() => {});
      } catch {
        // the next poll tries again
      }
    };
    const onVisibility = () => {
      if (document.visibilityState === "visible") void poll();
    };
    window.addEventListener("pointerdown", touch, true);
    window.addEventListener("keydown", touch, true);
    document.addEventListener("visibilitychange", onVisibility);
    const timer = window.setInterval(() => void poll(), RELOCK_POLL_MS);
    return () => {
      stopped = true;
      window.clearInterval(timer);
      window.removeEventListener("pointerdown", touch, true);
      window.removeEventListener("keydown", touch, true);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [client]);
}
