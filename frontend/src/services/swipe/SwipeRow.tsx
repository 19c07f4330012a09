import { useCallback, useEffect, useReducer, useRef, useState, type ReactNode } from "react";
import { useSwipeGroup } from "./SwipeGroup";
import {
  ACTION_WIDTH,
  FALLBACK_ROW_WIDTH,
  IDLE,
  SETTLE_MS,
  swipeReducer,
  velocityBetween,
  type SwipeConfig,
  type SwipeEvent,
  type SwipeState,
} from "./swipe";

export interface SwipeAction {
  key: string;
  label: string;
  icon?: ReactNode;
  tone?: "normal" | "destructive";
  run: () => void;
}

export interface SwipeRowProps {
  actions: SwipeAction[];
  /** the action a full swipe runs; the last action unless given */
  primaryKey?: string;
  disabled?: boolean;
  children: ReactNode;
}

// `reset` puts the row back after its primary action ran: committing ignores every gesture event
type Step = { event: SwipeEvent; config: SwipeConfig } | { reset: true };

/**
 * A row whose content slides left under the finger to show its action
 * buttons (72 px each, at the right edge, in order). A long swipe runs the
 * primary action; vertical panning passes through to the page.
 */
export function SwipeRow({ actions, primaryKey, disabled = false, children }: SwipeRowProps) {
  if (disabled || actions.length === 0) return <>{children}</>;
  return (
    <SwipeSurface actions={actions} primaryKey={primaryKey}>
      {children}
    </SwipeSurface>
  );
}

function SwipeSurface({ actions, primaryKey, children }: Omit<SwipeRowProps, "disabled">) {
  const rowRef = useRef<HTMLDivElement>(null);
  const config = useRef<SwipeConfig>({ actionsWidth: actions.length * ACTION_WIDTH, rowWidth: FALLBACK_ROW_WIDTH });
  config.current.actionsWidth = actions.length * ACTION_WIDTH;
  const [state, dispatch] = useReducer((s: SwipeState, step: Step) => ("reset" in step ? IDLE : swipeReducer(s, step.event, step.config)), IDLE);
  const send = useCallback((event: SwipeEvent) => dispatch({ event, config: { ...config.current } }), []);
  const group = useSwipeGroup();
  const close = useCallback(() => send({ type: "close" }), [send]);
  const [showActions, setShowActions] = useState(false);
  const [instant, setInstant] = useState(false);
  const dragged = useRef(false);
  const openAtDown = useRef(false);
  const last = useRef<{ x: number; t: number } | null>(null);
  const velocity = useRef(0);
  const primary = actions.find((a) => a.key === primaryKey) ?? actions[actions.length - 1];
  const primaryRef = useRef(primary);
  primaryRef.current = primary;

  // the buttons are drawn from the first drag until the row has settled back
  useEffect(() => {
    if (state.phase === "dragging") {
      setShowActions(true);
      setInstant(false);
      return;
    }
    if (state.phase !== "idle") return;
    const timer = setTimeout(() => setShowActions(false), SETTLE_MS);
    return () => clearTimeout(timer);
  }, [state.phase]);

  useEffect(() => {
    if (state.phase !== "open") return;
    group?.opened(close);
    const onDown = (e: Event) => {
      if (!(e.target instanceof Node && rowRef.current?.contains(e.target))) close();
    };
    document.addEventListener("pointerdown", onDown, true);
    window.addEventListener("scroll", close, true);
    return () => {
      document.removeEventListener("pointerdown", onDown, true);
      window.removeEventListener("scroll", close, true);
      group?.closed(close);
    };
  }, [state.phase, group, close]);

  useEffect(() => {
    if (state.phase !== "committing") return;
    const timer = setTimeout(() => {
      primaryRef.current.run();
      setInstant(true);
      dispatch({ reset: true });
    }, SETTLE_MS);
    return () => clearTimeout(timer);
  }, [state.phase]);

  const phase = state.phase;

  const onPointerDown = (e: React.PointerEvent<HTMLDivElement>) => {
    if (!e.isPrimary || (e.pointerType === "mouse" && e.button !== 0) || phase === "committing") return;
    config.current.rowWidth = rowRef.current?.offsetWidth || FALLBACK_ROW_WIDTH;
    dragged.current = false;
    openAtDown.current = phase === "open";
    last.current = { x: e.clientX, t: e.timeStamp };
    velocity.current = 0;
    send({ type: "down", x: e.clientX, y: e.clientY });
  };

  const onPointerMove = (e: React.PointerEvent<HTMLDivElement>) => {
    if (!e.isPrimary || (phase !== "pending" && phase !== "dragging")) return;
    if (last.current) {
      const v = velocityBetween(last.current.x, last.current.t, e.clientX, e.timeStamp);
      if (v !== null) velocity.current = v;
    }
    last.current = { x: e.clientX, t: e.timeStamp };
    if (phase === "pending" && !dragged.current) {
      const next = swipeReducer(state, { type: "move", x: e.clientX, y: e.clientY }, config.current);
      if (next.phase === "dragging") {
        dragged.current = true;
        try {
          e.currentTarget.setPointerCapture(e.pointerId);
        } catch {
          // a pointer that cannot be captured still drags while it stays on the row
        }
      }
    }
    send({ type: "move", x: e.clientX, y: e.clientY });
  };

  const onPointerUp = (e: React.PointerEvent<HTMLDivElement>, cancelled: boolean) => {
    if (!e.isPrimary) return;
    send({ type: "up", velocity: cancelled ? 0 : velocity.current });
    last.current = null;
  };

  // The click a drag ends with is swallowed, and so is a click on an open
  // row, which closes it; the drag that just opened the row keeps it open.
  const onClickCapture = (e: React.MouseEvent) => {
    const afterDrag = dragged.current;
    const wasOpen = openAtDown.current || (!afterDrag && phase === "open");
    if (!afterDrag && !wasOpen) return;
    e.preventDefault();
    e.stopPropagation();
    dragged.current = false;
    openAtDown.current = false;
    if (wasOpen) close();
  };

  const moving = phase === "dragging" || instant;
  return (
    <div ref={rowRef} className="relative overflow-hidden" style={{ touchAction: "pan-y" }}>
      {showActions && (
        <div className="absolute inset-y-0 right-0 flex" data-testid="swipe-actions">
          {actions.map((action) => (
            <button
              key={action.key}
              type="button"
              style={{ width: ACTION_WIDTH }}
              className={`flex flex-col items-center justify-center gap-0.5 text-xs font-medium ${
                action.tone === "destructive" ? "bg-destructive text-white" : "bg-primary text-primary-foreground"
              }`}
              onClick={() => {
                action.run();
                close();
              }}
            >
              {action.icon}
              {action.label}
            </button>
          ))}
        </div>
      )}
      <div
        data-swipe-phase={phase}
        className="relative bg-background"
        style={{
          transform: `translateX(${state.offset}px)`,
          transition: moving ? "none" : `transform ${SETTLE_MS}ms ease-out`,
          touchAction: "pan-y",
        }}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={(e) => onPointerUp(e, false)}
        onPointerCancel={(e) => onPointerUp(e, true)}
        onClickCapture={onClickCapture}
      >
        {children}
      </div>
    </div>
  );
}
