import { useEffect, useRef } from "react";
import { subscribeIntents, takeIntent, type Intent } from "./intents";
import { usePane } from "./paneContext";

/**
 * Takes intents of the given kinds for this module: once when it mounts
 * (an intent posted just before the navigation that mounted it) and
 * whenever one is posted. Only intents for this pane, or for no pane, are taken.
 */
export function useIntent(kinds: readonly string[], onIntent: (intent: Intent) => void): void {
  const pane = usePane();
  const paneId = pane?.id ?? null;
  const handler = useRef(onIntent);
  handler.current = onIntent;
  const key = kinds.join("|");
  useEffect(() => {
    const kindList = key.split("|");
    const tryTake = () => {
      for (const kind of kindList) {
        const intent = takeIntent(kind, paneId);
        if (intent) handler.current(intent);
      }
    };
    tryTake();
    return subscribeIntents(tryTake);
  }, [key, paneId]);
}
