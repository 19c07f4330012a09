import { useEffect, useState } from "react";
import { todayLocal } from "../client/dates";

const CHECK_MS = 60_000;

/** Today's local date, compared every minute so that midnight shows without other triggers. */
export function useToday(): string {
  const [today, setToday] = useState(todayLocal);
  useEffect(() => {
    const timer = setInterval(() => setToday(todayLocal()), CHECK_MS);
    return () => clearInterval(timer);
  }, []);
  return today;
}
