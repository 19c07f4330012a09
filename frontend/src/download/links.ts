// What the download page offers, worked out from the release feed and the
// browser's own platform words. The page only draws what these return.

const APP_ARCHIVE = ".app.tar.gz";

export interface DownloadLinks {
  version: string | null;
  windowsInstaller: string | null;
  macDiskImage: string | null;
  extensionZip: string | null;
}

export const NO_LINKS: DownloadLinks = { version: null, windowsInstaller: null, macDiskImage: null, extensionZip: null };

function platformUrl(platforms: unknown, key: string): string | null {
  if (typeof platforms !== "object" || platforms === null) return null;
  const entry = (platforms as Record<string, unknown>)[key];
  if (typeof entry !== "object" || entry === null) return null;
  const url = (entry as Record<string, unknown>).url;
  return typeof url === "string" && url !== "" ? url : null;
}

/**
 * The links a release feed gives. The macOS archive is the Apple Silicon one,
 * else the Intel one; its disk image sits beside it under the same name, which
 * only an app bundle's archive has.
 */
export function downloadLinks(feed: unknown): DownloadLinks {
  if (typeof feed !== "object" || feed === null) return NO_LINKS;
  const record = feed as Record<string, unknown>;
  const version = typeof record.version === "string" && record.version !== "" ? record.version : null;
  const archive = platformUrl(record.platforms, "darwin-aarch64") ?? platformUrl(record.platforms, "darwin-x86_64");
  return {
    version,
    windowsInstaller: platformUrl(record.platforms, "windows-x86_64"),
    macDiskImage: archive?.endsWith(APP_ARCHIVE) ? `${archive.slice(0, -APP_ARCHIVE.length)}.dmg` : null,
    extensionZip: version ? `/releases/qiro-extension-${version}.zip` : null,
  };
}

/** " (v1.2.3)" after a download button's label, or nothing without a version. */
export function versionSuffix(version: string | null): string {
  return version ? ` (v${version})` : "";
}

export interface PlatformGuess {
  mac: boolean;
  ios: boolean;
  android: boolean;
}

export interface BrowserWords {
  platform: string;
  userAgent: string;
  maxTouchPoints: number;
}

/** The browser's guess; an iPad asking for the desktop site names a Mac but has touch points. */
export function guessPlatform(words: BrowserWords): PlatformGuess {
  const platform = (words.platform ?? "").toLowerCase();
  const agent = (words.userAgent ?? "").toLowerCase();
  const mac = platform.includes("mac");
  return {
    mac,
    ios: /iphone|ipad|ipod/.test(platform) || (mac && words.maxTouchPoints > 1),
    android: platform.includes("android") || agent.includes("android"),
  };
}

export function browserWords(): BrowserWords {
  if (typeof navigator === "undefined") return { platform: "", userAgent: "", maxTouchPoints: 0 };
  return { platform: navigator.platform ?? "", userAgent: navigator.userAgent ?? "", maxTouchPoints: navigator.maxTouchPoints ?? 0 };
}

export type SectionId = "windows" | "macos" | "mobile";

/**
 * The platform cards, top to bottom: the visitor's own kind of device first.
 * The macOS card exists only with a disk image to offer.
 */
export function sectionOrder(guess: PlatformGuess, hasDiskImage: boolean): SectionId[] {
  const desktop: SectionId[] = hasDiskImage ? ["windows", "macos"] : ["windows"];
  if (guess.mac && !guess.ios) desktop.reverse();
  return guess.ios || guess.android ? ["mobile", ...desktop] : [...desktop, "mobile"];
}

export type FeedState = "loading" | "loaded" | "failed";

export const CHECKING = "Checking for the latest installer…";
export const UNAVAILABLE = "Direct installer downloads are unavailable right now — the store links above still work.";

/** The line under the cards, only while no installer is on offer. */
export function statusLine(state: FeedState, links: DownloadLinks): string | null {
  if (links.windowsInstaller || links.macDiskImage) return null;
  return state === "loading" ? CHECKING : UNAVAILABLE;
}

export type Store =
  | "windows_installer"
  | "macos_dmg"
  | "app_store"
  | "play"
  | "ms_store"
  | "chrome_web_store"
  | "extension_zip";
