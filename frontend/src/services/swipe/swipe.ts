// The swipe gesture of a row, as a pure state machine: a horizontal drag to
// the left reveals the row's actions; far enough (or fast enough) it stays
// open; past most of the row it commits to the primary action.

export type SwipePhase = "idle" | "pending" | "dragging" | "open" | "committing";

export interface SwipeState {
  phase: SwipePhase;
  /** how far the content is moved, in pixels (negative to the left) */
  offset: number;
  startX: number;
  startY: number;
  /** the offset at pointer down */
  base: number;
  /** the offset the pointer asks for, before resistance */
  raw: number;
}

export interface SwipeConfig {
  actionsWidth: number;
  rowWidth: number;
}

export type SwipeEvent =
  | { type: "close" }
  | { type: "down"; x: number; y: number }
  | { type: "move"; x: number; y: number }
  /** velocity in pixels per millisecond of the last move (0 for a cancelled pointer) */
  | { type: "up"; velocity: number };

export const ACTION_WIDTH = 72;
/** used when the row cannot be measured */
export const FALLBACK_ROW_WIDTH = 360;
export const ENGAGE_SLOP = 8;
export const FULL_SWIPE_FRACTION = 0.6;
export const OPEN_VELOCITY = -0.3;
export const SETTLE_MS = 200;

export const IDLE: SwipeState = { phase: "idle", offset: 0, startX: 0, startY: 0, base: 0, raw: 0 };

/** The drawn offset for a raw one: resisted to the right, and again past the actions. */
export function offsetFromRaw(raw: number, actionsWidth: number): number {
  if (raw > 0) return raw * 0.15;
  if (raw >= -actionsWidth) return raw;
  return -(actionsWidth + (-raw - actionsWidth) * 0.25);
}

const openAt = (offset: number): SwipeState => ({ ...IDLE, phase: "open", offset, base: offset, raw: offset });

export function swipeReducer(state: SwipeState, event: SwipeEvent, config: SwipeConfig): SwipeState {
  if (state.phase === "committing") return state;
  if (event.type === "close") return IDLE;
  if (event.type === "down") {
    return { phase: "pending", offset: state.offset, startX: event.x, startY: event.y, base: state.offset, raw: state.offset };
  }
  const settle = () => (state.base < 0 ? openAt(state.base) : IDLE);
  if (state.phase === "pending") {
    if (event.type === "up") return settle();
    const dx = event.x - state.startX;
    const dy = event.y - state.startY;
    if (Math.abs(dx) <= ENGAGE_SLOP && Math.abs(dy) <= ENGAGE_SLOP) return state;
    if (Math.abs(dy) >= Math.abs(dx)) return settle();
    const raw = state.base + dx;
    return { ...state, phase: "dragging", raw, offset: offsetFromRaw(raw, config.actionsWidth) };
  }
  if (state.phase === "dragging") {
    if (event.type === "move") {
      const raw = state.base + (event.x - state.startX);
      return { ...state, raw, offset: offsetFromRaw(raw, config.actionsWidth) };
    }
    if (-state.raw > config.rowWidth * FULL_SWIPE_FRACTION) return { ...state, phase: "committing", offset: -config.rowWidth };
    if (-state.raw > config.actionsWidth / 2 || event.velocity < OPEN_VELOCITY) return openAt(-config.actionsWidth);
    return IDLE;
  }
  return state;
}

/** Pixels per millisecond between two pointer samples; null when no time passed. */
export function velocityBetween(prevX: number, prevT: number, x: number, t: number): number | null {
  const dt = t - prevT;
  return dt > 0 ? (x - prevX) / dt : null;
}
