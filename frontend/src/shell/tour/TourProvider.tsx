import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useLocation } from "react-router";
import { useAuth } from "../auth/useAuth";
import { takeJustRegistered } from "../auth/justRegistered";
import { moduleForPath } from "../kit/modules";
import { useShell } from "../kit/shellContext";
import { onStartGuidedTour } from "./signal";
import { TIPS, type Tip } from "./steps";
import { TipCard } from "./TipCard";
import { chooseTip, recordShow, retireTip } from "./tips";
import { TourContext, type TourContextValue } from "./tourContext";
import { TourOverlay } from "./TourOverlay";
import { loadState, markTipShown, saveState, tipShownThisLaunch, type TourMode, type TourState } from "./tourState";
import { MODULE_SETTLE_MS, TIP_INTERVAL_MS } from "./texts";

/**
 * The guided tour and the occasional tips of the signed-in account. The
 * learning state is written back on every change, so a reload or a second
 * window sees it at once.
 */
export function TourProvider({ children }: { children: ReactNode }) {
  const { email } = useAuth();
  const shell = useShell();
  const { pathname } = useLocation();
  const moduleId = moduleForPath(pathname)?.id ?? null;

  const [state, setState] = useState<TourState>(() => loadState(email));
  const current = useRef({ email, state });
  const [open, setOpen] = useState(false);
  const [tip, setTip] = useState<Tip | null>(null);
  const checkedRegistration = useRef(new Set<string>());
  const shownEmail = useRef<string | null>(null);

  const update = useCallback((change: (s: TourState) => TourState) => {
    const next = change(current.current.state);
    current.current.state = next;
    saveState(current.current.email, next);
    setState(next);
  }, []);

  useEffect(() => {
    const loaded = loadState(email);
    current.current = { email, state: loaded };
    setState(loaded);
    // Only another account closes the tour: the effect may run twice for one
    // account (React's strict mode does), and the second run must not close
    // the tour the first one opened.
    if (shownEmail.current !== email) {
      shownEmail.current = email;
      setOpen(false);
      setTip(null);
    }
    if (checkedRegistration.current.has(email)) return;
    checkedRegistration.current.add(email);
    if (takeJustRegistered() === email && loaded.mode === "auto" && loaded.tourCompletedAt === undefined) setOpen(true);
  }, [email]);

  const startTour = useCallback(() => {
    setTip(null);
    setOpen(true);
  }, []);
  useEffect(() => onStartGuidedTour(startTour), [startTour]);

  const finish = useCallback(() => {
    update((s) => ({ ...s, tourCompletedAt: Date.now() }));
    setOpen(false);
  }, [update]);

  const setMode = useCallback(
    (mode: TourMode) => {
      update((s) => ({ ...s, mode }));
      if (mode === "off") setTip(null);
    },
    [update],
  );

  // A module change hides the tip and restarts the quiet wait.
  const moduleChangedAt = useRef(Date.now());
  useEffect(() => {
    moduleChangedAt.current = Date.now();
    setTip(null);
  }, [moduleId]);

  const narrow = shell.narrow;
  const scheduling = !open && tip === null && state.mode === "auto";
  useEffect(() => {
    if (!scheduling) return;
    const timer = setInterval(() => {
      const now = Date.now();
      const { email: account, state: learned } = current.current;
      if (now - moduleChangedAt.current < MODULE_SETTLE_MS) return;
      if (tipShownThisLaunch(account)) return;
      const chosen = chooseTip(TIPS, learned, { now, module: moduleId, narrow });
      if (!chosen) return;
      update((s) => recordShow(s, chosen.id, now));
      markTipShown(account);
      setTip(chosen);
    }, TIP_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [scheduling, moduleId, narrow, update]);

  const value = useMemo<TourContextValue>(() => ({ mode: state.mode, setMode, startTour }), [state.mode, setMode, startTour]);

  return (
    <TourContext.Provider value={value}>
      {children}
      {open && <TourOverlay onFinish={finish} />}
      {tip && !open && (
        <TipCard
          tip={tip}
          narrow={narrow}
          onGotIt={() => {
            update((s) => retireTip(s, tip.id));
            setTip(null);
          }}
          onDismiss={() => setTip(null)}
        />
      )}
    </TourContext.Provider>
  );
}
