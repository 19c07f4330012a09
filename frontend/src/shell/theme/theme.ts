// The look of the page: a theme (minimal, ocean, forest) and an appearance
// (system, light, dark), both kept only in local storage.
//
// Every read goes to storage: there is no copy in memory, so another window's
// change is seen as soon as its storage event arrives. A stored value outside
// the tables reads as the default; unreadable storage reads as the defaults;
// a failed write still applies the look. The inline guard in index.html
// marks the page with the same rules before the stylesheet loads.

import { readLocal, writeLocal } from "../../services/storage";

export const THEME_KEY = "qiro_theme";
export const APPEARANCE_KEY = "qiro_appearance";

export interface ThemeInfo {
  id: ThemeId;
  label: string;
  hint: string;
  swatch: { page: string; wash: string; primary: string };
  themeColor: { light: string; dark: string };
}

export type ThemeId = "minimal" | "ocean" | "forest";
export type Appearance = "system" | "light" | "dark";

/** The themes in the order the settings screen offers them. */
export const THEMES: readonly ThemeInfo[] = [
  {
    id: "minimal",
    label: "Minimal",
    hint: "Plain and quiet — the default.",
    swatch: { page: "#ffffff", wash: "#f5f5f5", primary: "#171717" },
    themeColor: { light: "#ffffff", dark: "#0a0a0a" },
  },
  {
    id: "ocean",
    label: "Ocean",
    hint: "A pale blue wash with sea creatures at the edges.",
    swatch: { page: "#eff9fd", wash: "#d5e8f6", primary: "#00669b" },
    themeColor: { light: "#eff9fd", dark: "#0a1a28" },
  },
  {
    id: "forest",
    label: "Forest",
    hint: "Soft sage with ferns and pines at the edges.",
    swatch: { page: "#f0f8f0", wash: "#dbebd6", primary: "#206b38" },
    themeColor: { light: "#f0f8f0", dark: "#0c1c12" },
  },
];

export const APPEARANCES: readonly Appearance[] = ["system", "light", "dark"];

const DARK_QUERY = "(prefers-color-scheme: dark)";

function themeInfo(id: string): ThemeInfo {
  return THEMES.find((t) => t.id === id) ?? THEMES[0];
}

/** The stored theme when it is one of the table's, else "minimal". */
export function readTheme(): ThemeId {
  const stored = readLocal(THEME_KEY);
  return THEMES.some((t) => t.id === stored) ? (stored as ThemeId) : "minimal";
}

/** The stored appearance when valid, else "system". */
export function readAppearance(): Appearance {
  const stored = readLocal(APPEARANCE_KEY);
  return APPEARANCES.includes(stored as Appearance) ? (stored as Appearance) : "system";
}

function systemPrefersDark(): boolean {
  try {
    return window.matchMedia(DARK_QUERY).matches;
  } catch {
    return false;
  }
}

/** True for appearance "dark", or "system" while the system prefers dark. */
export function isDark(): boolean {
  const appearance = readAppearance();
  return appearance === "dark" || (appearance === "system" && systemPrefersDark());
}

/** Marks the root element and rewrites both theme-color metas. */
export function applyLook(): void {
  const root = document.documentElement;
  const theme = readTheme();
  const dark = isDark();
  if (theme === "minimal") root.removeAttribute("data-theme");
  else root.setAttribute("data-theme", theme);
  root.classList.toggle("dark", dark);
  const colours = themeInfo(theme).themeColor;
  for (const meta of document.querySelectorAll<HTMLMetaElement>('meta[name="theme-color"]')) {
    meta.content = dark ? colours.dark : colours.light;
  }
}

const subscribers = new Set<() => void>();

function notify(): void {
  for (const fn of [...subscribers]) fn();
}

/** Calls `fn` after every change of the look; returns the unsubscribe function. */
export function subscribeTheme(fn: () => void): () => void {
  subscribers.add(fn);
  return () => {
    subscribers.delete(fn);
  };
}

export function setTheme(id: ThemeId): void {
  writeLocal(THEME_KEY, id);
  applyLook();
  notify();
}

export function setAppearance(value: Appearance): void {
  writeLocal(APPEARANCE_KEY, value);
  applyLook();
  notify();
}

/**
 * Applies the look, then follows the system colour scheme and the storage
 * events of other windows (a cleared storage, or a change of either key).
 * Returns a function that stops listening.
 */
export function startTheme(): () => void {
  applyLook();
  const reapply = () => {
    applyLook();
    notify();
  };
  const onStorage = (event: StorageEvent) => {
    if (event.key === null || event.key === THEME_KEY || event.key === APPEARANCE_KEY) reapply();
  };
  let media: MediaQueryList | null = null;
  try {
    media = window.matchMedia(DARK_QUERY);
    media.addEventListener("change", reapply);
  } catch {
    media = null;
  }
  window.addEventListener("storage", onStorage);
  return () => {
    media?.removeEventListener("change", reapply);
    window.removeEventListener("storage", onStorage);
  };
}
