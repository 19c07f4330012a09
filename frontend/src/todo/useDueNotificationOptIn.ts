import { useCallback, useState } from "react";
import type { CalyraClient } from "../client/client";
import { readLocal, writeLocal } from "../services/storage";
import { OPT_IN_KEY, TOGGLED_EVENT } from "./dueToday";

export interface DueNotificationOptIn {
  on: boolean;
  toggle(): void;
}

/**
 * The due-today opt-in, read once when the Todo screen mounts; null where
 * notifications cannot be shown. Turning it on asks for permission first and
 * changes nothing when that is refused.
 */
export function useDueNotificationOptIn(client: CalyraClient): DueNotificationOptIn | null {
  const [on, setOn] = useState(() => readLocal(OPT_IN_KEY) === "1");
  const toggle = useCallback(() => {
    const store = (value: boolean) => {
      writeLocal(OPT_IN_KEY, value ? "1" : "0");
      window.dispatchEvent(new Event(TOGGLED_EVENT));
      setOn(value);
    };
    if (on) return store(false);
    client.requestNotificationPermission().then(
      (granted) => granted && store(true),
      () => {},
    );
  }, [client, on]);
  return client.capabilities.notifications ? { on, toggle } : null;
}
