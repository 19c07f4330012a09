import { useEffect } from "react";
import { reaches, type Area } from "../client/afterChange";
import type { CalyraClient } from "../client/client";
import { localStore } from "../services/storage";
import { CHECK_INTERVAL_MS, checkDueToday, TOGGLED_EVENT } from "./dueToday";

const DUE_READS: ReadonlySet<Area> = new Set(["tasks"]);

/**
 * Announces the tasks due today while the signed-in application is shown:
 * at start, every minute, after every change that can reach the tasks and
 * whenever the opt-in is switched. A check that is still running is not
 * started again.
 */
export function useDueTodayWatcher(client: CalyraClient): void {
  const enabled = client.capabilities.notifications;
  useEffect(() => {
    if (!enabled) return;
    let stopped = false;
    let running = false;
    const check = () => {
      const storage = localStore();
      if (running || stopped || !storage) return;
      running = true;
      void checkDueToday({
        now: () => new Date(),
        storage,
        dueInRange: (from, to) => client.listTasksDueInRange(from, to),
        notify: (title, body) => client.notify(title, body),
        stopped: () => stopped,
      }).finally(() => {
        running = false;
      });
    };
    check();
    const timer = setInterval(check, CHECK_INTERVAL_MS);
    const unsubscribe = client.watch((change) => {
      if (reaches(change, DUE_READS)) check();
    });
    window.addEventListener(TOGGLED_EVENT, check);
    return () => {
      stopped = true;
      clearInterval(timer);
      unsubscribe();
      window.removeEventListener(TOGGLED_EVENT, check);
    };
  }, [client, enabled]);
}
