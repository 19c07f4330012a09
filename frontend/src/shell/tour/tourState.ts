// The learning state of one account: the tips' mode, the tour's completion
// and each tip's shows, kept in local storage; and the shown-this-launch
// marker in session storage. When the page may not use storage, a map in
// memory keeps the same values for the page's lifetime.

import { readLocal, readSession, writeLocal, writeSession } from "../../services/storage";
import { TIP_SHOWN_PREFIX, TOUR_STATE_PREFIX } from "./texts";

export type TourMode = "auto" | "off";

export interface TipRecord {
  shows: number[];
  retired?: true;
}

export interface TourState {
  v: 1;
  mode: TourMode;
  tips: Record<string, TipRecord>;
  tourCompletedAt?: number;
  lastTipAt?: number;
}

export const defaultState = (): TourState => ({ v: 1, mode: "auto", tips: {} });

const isNumber = (x: unknown): x is number => typeof x === "number" && Number.isFinite(x);
const isObject = (x: unknown): x is Record<string, unknown> => typeof x === "object" && x !== null && !Array.isArray(x);

/** The state in `text`, keeping only what has the right shape; anything unreadable gives the default. */
export function parseState(text: string | null): TourState {
  if (text === null) return defaultState();
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return defaultState();
  }
  if (!isObject(raw)) return defaultState();
  const state: TourState = { v: 1, mode: raw.mode === "off" ? "off" : "auto", tips: {} };
  if (isNumber(raw.tourCompletedAt)) state.tourCompletedAt = raw.tourCompletedAt;
  if (isNumber(raw.lastTipAt)) state.lastTipAt = raw.lastTipAt;
  if (isObject(raw.tips)) {
    for (const [id, value] of Object.entries(raw.tips)) {
      if (!isObject(value)) continue;
      const record: TipRecord = { shows: Array.isArray(value.shows) ? value.shows.filter(isNumber) : [] };
      if (value.retired === true) record.retired = true;
      state.tips[id] = record;
    }
  }
  return state;
}

// Values written while storage refused them, so reads still see them.
const memory = new Map<string, string>();

function readKept(read: (key: string) => string | null, key: string): string | null {
  return read(key) ?? memory.get(key) ?? null;
}

function writeKept(write: (key: string, value: string) => void, read: (key: string) => string | null, key: string, value: string) {
  write(key, value);
  if (read(key) === value) memory.delete(key);
  else memory.set(key, value);
}

export const stateKey = (email: string) => `${TOUR_STATE_PREFIX}${email}`;
export const tipShownKey = (email: string) => `${TIP_SHOWN_PREFIX}${email}`;

export function loadState(email: string): TourState {
  return parseState(readKept(readLocal, stateKey(email)));
}

export function saveState(email: string, state: TourState): void {
  writeKept(writeLocal, readLocal, stateKey(email), JSON.stringify(state));
}

export function tipShownThisLaunch(email: string): boolean {
  return readKept(readSession, tipShownKey(email)) === "1";
}

export function markTipShown(email: string): void {
  writeKept(writeSession, readSession, tipShownKey(email), "1");
}

/** Forgets the in-memory stand-in. For tests only. */
export function clearMemoryForTests(): void {
  memory.clear();
}
