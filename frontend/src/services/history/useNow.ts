import { useEffect, useState } from "react";

/** The current time, renewed every `everyMs`, so that "5 min ago" keeps telling the truth while a list stays open. */
export function useNow(everyMs = 30_000): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), everyMs);
    return () => clearInterval(timer);
  }, [everyMs]);
  return now;
}
