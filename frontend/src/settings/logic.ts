// The rules of the settings screen that need no page: times, sizes, the
// storage ring, the import line, the deletion check and the containers a
// vault can take. The components only draw what these return.

import type { CalendarDto, ImportSummary, ListDto, NotePageDto, ProjectDto, ReadingListDto } from "../client/types";
import { formatBytes } from "../services/formatBytes";
import { NEARLY_FULL } from "../shell/auth/StorageBanner";
import type { VaultMembership } from "../services/vaults";

export { formatRelativeTime, platformIcon, platformLabel, versionMark, type PlatformIcon } from "../services/devices";

export interface ServerStorageView {
  /** What follows "Server storage": the usage and the quota or " · no limit". */
  line: string;
  /** Present with a quota: the bar's width and colour and the meter's value. */
  meter: { percent: number; fill: number; level: "full" | "nearly-full" | "normal" } | null;
}

export function serverStorageView(usage: { usage_bytes: number; quota_bytes: number | null }): ServerStorageView {
  const used = formatBytes(usage.usage_bytes);
  const quota = usage.quota_bytes;
  if (quota === null || !(quota > 0)) return { line: `${used} · no limit`, meter: null };
  const ratio = usage.usage_bytes / quota;
  const percent = Math.round(ratio * 100);
  const level = ratio >= 1 ? "full" : ratio >= NEARLY_FULL ? "nearly-full" : "normal";
  return {
    line: `${used} of ${formatBytes(quota)} (${percent}%)`,
    meter: { percent, fill: Math.min(100, ratio * 100), level },
  };
}

const CATEGORIES: Record<string, { label: string; colour: string }> = {
  calendar: { label: "Calendar", colour: "#6366f1" },
  todo: { label: "Todo", colour: "#10b981" },
  notes: { label: "Notes", colour: "#f59e0b" },
  reading: { label: "Reading List", colour: "#ef4444" },
  projects: { label: "Projects", colour: "#8b5cf6" },
  email: { label: "Email", colour: "#0ea5e9" },
  system: { label: "System", colour: "#94a3b8" },
};
const OTHER_COLOUR = "#94a3b8";

export interface StorageSlice {
  key: string;
  label: string;
  colour: string;
  bytes: number;
  /** The share of the total, in percent. */
  share: number;
  /** Minus the sum of the earlier shares: where the slice's dash starts on the ring. */
  offset: number;
}

/** The non-empty categories, largest first, with their place on the ring. */
export function storageSlices(breakdown: Record<string, number>): StorageSlice[] {
  const kept = Object.entries(breakdown)
    .filter(([, bytes]) => typeof bytes === "number" && bytes > 0)
    .sort((a, b) => b[1] - a[1]);
  const total = kept.reduce((sum, [, bytes]) => sum + bytes, 0);
  let before = 0;
  return kept.map(([key, bytes]) => {
    const share = (bytes / total) * 100;
    const slice = {
      key,
      label: CATEGORIES[key]?.label ?? key,
      colour: CATEGORIES[key]?.colour ?? OTHER_COLOUR,
      bytes,
      share,
      offset: -before,
    };
    before += share;
    return slice;
  });
}

const plural = (n: number, word: string) => `${n.toLocaleString()} ${word}${n === 1 ? "" : "s"}`;

/** "Imported 1,234 items · 1 offline page · 2 skipped", the parts after the first only when non-zero. */
export function importLine(result: Omit<ImportSummary, "rejected"> & { rejected: number | readonly unknown[] }): string {
  const rejected = typeof result.rejected === "number" ? result.rejected : result.rejected.length;
  let line = `Imported ${plural(result.imported, "item")}`;
  if (result.pages_restored > 0) line += ` · ${plural(result.pages_restored, "offline page")}`;
  if (rejected > 0) line += ` · ${rejected.toLocaleString()} skipped`;
  return line;
}

export const DELETE_PHRASE = "delete my account";

/** What the user types to confirm: the address, or the fixed phrase without one. */
export function deletePhrase(email: string): string {
  return email.trim() === "" ? DELETE_PHRASE : email;
}

export function canDeleteAccount(typed: string, phrase: string, password: string, running: boolean): boolean {
  return !running && password !== "" && typed.trim().toLowerCase() === phrase.trim().toLowerCase();
}

/** A refused deletion: an authorisation failure as "Wrong password.", anything else as sent. */
export function deleteFailureText(text: string): string {
  return /credential|unauthorized|401/i.test(text) ? "Wrong password." : text;
}

export type ContainerApp = "notes" | "todo" | "reading" | "calendar" | "projects";

export const APP_LABELS: Record<ContainerApp, string> = {
  notes: "Notes",
  todo: "Todo",
  reading: "Reading",
  calendar: "Calendar",
  projects: "Projects",
};

export interface SecurableContainer {
  type: "note_page" | "list" | "reading_list" | "calendar" | "project";
  uuid: string;
  label: string;
  app: ContainerApp;
}

export interface ContainerSources {
  pages: readonly NotePageDto[];
  lists: readonly ListDto[];
  readingLists: readonly ReadingListDto[];
  calendars: readonly CalendarDto[];
  projects: readonly ProjectDto[];
}

// The first list is the account's inbox, which every module relies on.
const INBOX_LIST_ID = 1;

/** Every container a vault could hold, group after group, each in its command's order. */
export function securableContainers(src: ContainerSources): SecurableContainer[] {
  return [
    ...src.pages
      .filter((p) => p.parentUuid === null)
      .map((p) => ({ type: "note_page" as const, uuid: p.uuid, label: p.title || "Untitled", app: "notes" as const })),
    ...src.lists
      .filter((l) => l.kind === "list" && l.id !== INBOX_LIST_ID)
      .map((l) => ({ type: "list" as const, uuid: l.uuid, label: l.name, app: "todo" as const })),
    ...src.readingLists.map((r) => ({ type: "reading_list" as const, uuid: r.uuid, label: r.name, app: "reading" as const })),
    ...src.calendars.map((c) => ({ type: "calendar" as const, uuid: c.uuid, label: c.name, app: "calendar" as const })),
    ...src.projects.map((p) => ({ type: "project" as const, uuid: p.uuid, label: p.name, app: "projects" as const })),
  ];
}

/** The containers no vault holds, which the vault cards offer to secure. */
export function unvaulted(containers: readonly SecurableContainer[], membership: Pick<VaultMembership, "vaultOf">) {
  return containers.filter((c) => !membership.vaultOf.has(c.uuid));
}

/** The `apps` a vault needs to show `app`, or null when it already does. */
export function appsWith(apps: readonly string[], app: string): string[] | null {
  return apps.includes(app) ? null : [...apps, app];
}
