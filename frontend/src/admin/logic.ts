// The console's rules that need no page: figures, meters, chips and the
// days of the sign-up chart. The cards only draw what these return.

import { formatBytes } from "../services/formatBytes";
import { parseServerTime } from "../services/devices";

const DAY_MS = 86_400_000;

/** "n word" with an "s" unless n is 1. */
export function countOf(n: number, word: string): string {
  return `${n} ${word}${n === 1 ? "" : "s"}`;
}

/** Uptime from seconds: "59m", "47h 59m", "2d 0h". */
export function formatUptime(seconds: number): string {
  const secs = Number.isFinite(seconds) ? Math.max(0, Math.floor(seconds)) : 0;
  const minutes = Math.floor(secs / 60);
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  if (hours < 48) return `${hours}h ${minutes % 60}m`;
  return `${Math.floor(hours / 24)}d ${hours % 24}h`;
}

/** "updated 12s ago", from one minute "updated 3m ago" in rounded minutes. */
export function updatedText(agoMs: number): string {
  const secs = Math.max(0, Math.floor(agoMs / 1000));
  return secs < 60 ? `updated ${secs}s ago` : `updated ${Math.round(secs / 60)}m ago`;
}

export type Tone = "red" | "amber" | "orange" | "green" | "grey" | "primary";

export interface DiskRecord {
  total_bytes: number | null;
  available_bytes: number | null;
  used_percent: number | null;
}

export interface DiskView {
  line: string;
  /** The bar's width in percent, kept to 0–100. */
  fill: number;
  tone: Tone;
  percent: string;
}

const isNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

/** The disk meter, or null when the host does not tell all three figures. */
export function diskView(disk: Partial<DiskRecord> | null | undefined): DiskView | null {
  if (!disk || !isNumber(disk.total_bytes) || !isNumber(disk.available_bytes) || !isNumber(disk.used_percent)) return null;
  const fill = Math.min(100, Math.max(0, disk.used_percent));
  return {
    line: `${formatBytes(disk.total_bytes - disk.available_bytes)} used of ${formatBytes(disk.total_bytes)} · ${formatBytes(disk.available_bytes)} free`,
    fill,
    tone: fill >= 90 ? "red" : fill >= 75 ? "amber" : "primary",
    percent: `${disk.used_percent.toFixed(1)}% used`,
  };
}

/**
 * Whether a failure means the server has no such service set up, which hides
 * the section instead of showing the failure. Releases may also have none.
 */
export function meansUnavailable(text: string, section: "sentry" | "releases"): boolean {
  if (/\b501\b/.test(text) || /not configured/i.test(text)) return true;
  return section === "releases" && /no releases/i.test(text);
}

/** A storage share of the quota: the rounded percentage, orange from 80, red from 100, as shown. */
export function quotaShare(percent: number): { text: string; tone: Tone | null } {
  const shown = Math.round(percent);
  return { text: `${shown}%`, tone: shown >= 100 ? "red" : shown >= 80 ? "orange" : null };
}

export interface SignupDay {
  day: string;
  count: number;
  /** The bar's height as a share of the busiest day. */
  height: number;
}

/** The 30 UTC days ending today, days without an entry at 0, with the total. */
export function signupDays(entries: readonly { day: string; count: number }[], now: number): { days: SignupDay[]; total: number } {
  const counts = new Map<string, number>();
  for (const e of entries) if (typeof e?.day === "string" && isNumber(e.count)) counts.set(e.day.slice(0, 10), e.count);
  const today = Math.floor(now / DAY_MS) * DAY_MS;
  const raw = Array.from({ length: 30 }, (_, i) => {
    const day = new Date(today - (29 - i) * DAY_MS).toISOString().slice(0, 10);
    return { day, count: counts.get(day) ?? 0 };
  });
  const top = Math.max(1, ...raw.map((d) => d.count));
  return { days: raw.map((d) => ({ ...d, height: d.count / top })), total: raw.reduce((sum, d) => sum + d.count, 0) };
}

/** The date of a server time or ISO text ("2026-12-17 04:30:00" → "2026-12-17"). */
export function datePart(text: string | null | undefined): string {
  return typeof text === "string" ? text.split(/[T ]/)[0] : "";
}

/** Whether a device was last seen more than 90 days before `now`. */
export function longGone(lastSeen: string, now: number): boolean {
  const at = parseServerTime(lastSeen);
  return at !== null && now - at > 90 * DAY_MS;
}

/** The error service's ISO time as the server's own form, for the relative time. */
export function sentryTime(text: string): string {
  return text.replace("T", " ").slice(0, 19);
}

/** An address to link to, only when it is a web address. */
export function webAddress(url: unknown): string | null {
  if (typeof url !== "string") return null;
  try {
    const parsed = new URL(url, typeof location === "undefined" ? "http://localhost/" : location.href);
    return parsed.protocol === "http:" || parsed.protocol === "https:" ? url : null;
  } catch {
    return null;
  }
}

const RELEASE_PLATFORMS: Record<string, string> = { windows: "Windows", macos: "macOS", ios: "iOS" };

export function releasePlatform(platform: string): string {
  return RELEASE_PLATFORMS[platform] ?? platform;
}

const FAILED_STATUSES = new Set(["failed", "invalid", "expired", "rejected", "developer rejected"]);

/** A release's status chip: store words may come as "READY_FOR_SALE". */
export function releaseStatusTone(status: string): Tone {
  const word = status.toLowerCase().replace(/_/g, " ");
  if (word === "ready for sale") return "green";
  return FAILED_STATUSES.has(word) ? "orange" : "grey";
}

/** The signing chip, or null for "—". */
export function signingChip(signing: unknown): { text: string; tone: Tone } | null {
  if (signing === null || signing === undefined || signing === "") return null;
  if (signing === "trusted") return { text: "trusted", tone: "green" };
  if (signing === "signed") return { text: "signed", tone: "grey" };
  if (signing === "none") return { text: "not signed", tone: "orange" };
  return { text: "unknown", tone: "grey" };
}

/** What an artifact link says: its file, the store for store channels, else its address. */
export function artifactLabel(release: { channel?: string; filename?: string | null; url: string }): string {
  if (release.filename) return release.filename;
  if (release.channel === "testflight") return "App Store Connect";
  if (release.channel === "appstore") return "App Store";
  return release.url;
}

/** The error sources' chips: the server red, clients orange. */
export function sourceTone(source: string): Tone {
  return source === "server" ? "red" : "orange";
}

/** The queue's statuses: pending, failed, done first (those present), then the rest as sent. */
export function mailChips(counts: Record<string, number> | null | undefined): { status: string; count: number; tone: Tone }[] {
  const entries = Object.entries(counts ?? {}).filter(([, n]) => isNumber(n));
  const first = ["pending", "failed", "done"];
  const ordered = [
    ...first.flatMap((s) => entries.filter(([k]) => k === s)),
    ...entries.filter(([k]) => !first.includes(k)),
  ];
  return ordered.map(([status, count]) => ({
    status,
    count,
    tone: status === "failed" ? "red" : status === "pending" ? "amber" : "grey",
  }));
}

/** The line under a flag's name: everyone, no one, or how many accounts. */
export function flagReach(flag: { enabled_for_all: boolean; user_ids: readonly unknown[] }): string {
  if (flag.enabled_for_all) return "Enabled for every account; individual toggles are moot until switched off.";
  const n = flag.user_ids.length;
  return n === 0 ? "Enabled for no one." : `Enabled for ${countOf(n, "account")}.`;
}
