import { useEffect, useState } from "react";
import type { CalyraClient } from "./client";

export const UPDATE_TICK_MS = 900_000;
export const UPDATE_GAP_MS = 86_400_000;

/**
 * Looks for a program update while the shell is shown, where the platform
 * updates itself: once at show, every 15 minutes and whenever the window
 * becomes visible, but at most once a day (at once again if the clock went
 * back before the last check). Answers the version found; once one is found
 * no further checks are made.
 */
export function useUpdateCheck(client: CalyraClient): string | null {
  const [found, setFound] = useState<string | null>(null);
  const enabled = client.capabilities.autoUpdate;

  useEffect(() => {
    if (!enabled) return;
    let shown = true;
    let version: string | null = null;
    let lastCheck: number | null = null;
    const step = () => {
      const now = Date.now();
      if (version !== null) return;
      if (lastCheck !== null && now >= lastCheck && now - lastCheck < UPDATE_GAP_MS) return;
      lastCheck = now;
      client
        .checkForUpdate()
        .then((answer) => {
          if (!shown || !answer || version !== null) return;
          version = answer;
          setFound(answer);
        })
        .catch(() => {});
    };
    const onVisible = () => {
      if (document.visibilityState === "visible") step();
    };
    step();
    const timer = setInterval(step, UPDATE_TICK_MS);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      shown = false;
      clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [client, enabled]);

  return found;
}
