import { useEffect, useState } from "react";
import { todayLocal } from "../client/dates";
import { followToday } from "./days";

const CHECK_MS = 60_000;

/** Today, read again every minute, and the selected day, which follows today across midnight when it was today. */
export function useAgendaDay(): { today: string; day: string; setDay: (day: string) => void } {
  const [state, setState] = useState(() => {
    const today = todayLocal();
    return { today, day: today };
  });
  useEffect(() => {
    const timer = setInterval(() => {
      const now = todayLocal();
      setState((s) => (s.today === now ? s : { today: now, day: followToday(s.day, s.today, now) }));
    }, CHECK_MS);
    return () => clearInterval(timer);
  }, []);
  const setDay = (day: string) => setState((s) => ({ ...s, day }));
  return { today: state.today, day: state.day, setDay };
}
