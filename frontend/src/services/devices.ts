// Texts of the server's device and time records, shared by the settings
// device list and the server admin console.

import { APP_VERSION } from "../client/config";

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;

/**
 * The instant of a server time: "2026-12-17 04:30:00" is UTC (the server
 * writes no zone), an ISO text keeps its own zone. Null when it is no time.
 */
export function parseServerTime(text: string): number | null {
  if (typeof text !== "string" || !/^\d{4}-\d\d-\d\d/.test(text)) return null;
  const iso = text.includes("T") ? text : text.replace(" ", "T");
  const zoned = /(Z|[+-]\d\d:?\d\d)$/.test(iso) ? iso : `${iso}Z`;
  const at = Date.parse(zoned);
  return Number.isNaN(at) ? null : at;
}

/**
 * A server time relative to `now`: "just now", minutes, hours, else the
 * local date. A text that is no time is shown as it is.
 */
export function formatRelativeTime(text: string, now: number = Date.now()): string {
  const at = parseServerTime(text);
  if (at === null) return text;
  const ago = now - at;
  if (ago < 2 * MINUTE) return "just now";
  if (ago < HOUR) return `${Math.floor(ago / MINUTE)} min ago`;
  if (ago < 48 * HOUR) return `${Math.round(ago / HOUR)} h ago`;
  return new Date(at).toLocaleDateString();
}

const PLATFORM_LABELS: Record<string, string> = {
  windows: "Windows",
  macos: "macOS",
  linux: "Linux",
  ios: "iOS",
  android: "Android",
  web: "Web",
};

export function platformLabel(platform: string): string {
  return PLATFORM_LABELS[platform] ?? platform;
}

export type PlatformIcon = "monitor" | "phone" | "globe";

export function platformIcon(platform: string): PlatformIcon {
  if (platform === "ios" || platform === "android") return "phone";
  return platform === "web" ? "globe" : "monitor";
}

/**
 * The version a device shows, and whether it differs from this build. A
 * device without the field is not marked; one that sent null is.
 */
export function versionMark(device: { client_version?: string | null }): { text: string; differs: boolean } {
  const present = "client_version" in device;
  const version = device.client_version;
  return { text: version ? `v${version}` : "v?", differs: present && version !== APP_VERSION };
}
