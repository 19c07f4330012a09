// Which client serves the page, which platform it runs on, and what that
// platform can do.

import { APP_STORE_LISTING, MS_STORE_LISTING, PLAY_STORE_LISTING } from "./config";
import { hasShell, shellOs, storeFlags } from "./bridge";

export type Platform = "desktop" | "windows-store" | "macos-appstore" | "ios" | "android";

export interface Capabilities {
  autoUpdate: boolean;
  bundledExtension: boolean;
  chromeExtension: boolean;
  notifications: boolean;
  inlineOfflineReader: boolean;
  downloadPromos: boolean;
  storeReviewUrl: string | null;
}

/** The native client's platform word; also the `platform` of error reports. */
export const NATIVE_PLATFORM = "desktop";

/** "desktop" when the shell's call channel is present, else "web". */
export function detectRuntime(): "desktop" | "web" {
  return hasShell() ? NATIVE_PLATFORM : "web";
}

/** The platform: mobile first, then the store flags, else "desktop". */
export function detectPlatform(): Platform {
  if (typeof window === "undefined") return "desktop";
  let os: string | null = null;
  try {
    os = shellOs();
  } catch {
    const agent = typeof navigator === "undefined" ? "" : navigator.userAgent;
    if (/iPhone|iPad|iPod/.test(agent)) os = "ios";
    else if (/Android/.test(agent)) os = "android";
  }
  if (os === "ios" || os === "android") return os;
  const flags = storeFlags();
  if (flags.appStore) return "macos-appstore";
  if (flags.msStore) return "windows-store";
  return "desktop";
}

const APP_STORE_REVIEW = `${APP_STORE_LISTING}?action=write-review`;

const NATIVE_CAPABILITIES: Record<Platform, Capabilities> = {
  desktop: {
    autoUpdate: true,
    bundledExtension: true,
    chromeExtension: true,
    notifications: true,
    inlineOfflineReader: true,
    downloadPromos: true,
    storeReviewUrl: null,
  },
  "windows-store": {
    autoUpdate: false,
    bundledExtension: false,
    chromeExtension: true,
    notifications: true,
    inlineOfflineReader: true,
    downloadPromos: true,
    storeReviewUrl: MS_STORE_LISTING,
  },
  "macos-appstore": {
    autoUpdate: false,
    bundledExtension: false,
    chromeExtension: true,
    notifications: true,
    inlineOfflineReader: true,
    downloadPromos: false,
    storeReviewUrl: APP_STORE_REVIEW,
  },
  ios: {
    autoUpdate: false,
    bundledExtension: false,
    chromeExtension: false,
    notifications: true,
    inlineOfflineReader: true,
    downloadPromos: false,
    storeReviewUrl: APP_STORE_REVIEW,
  },
  android: {
    autoUpdate: false,
    bundledExtension: false,
    chromeExtension: false,
    notifications: true,
    inlineOfflineReader: true,
    downloadPromos: false,
    storeReviewUrl: PLAY_STORE_LISTING,
  },
};

export function nativeCapabilities(platform: Platform): Capabilities {
  return NATIVE_CAPABILITIES[platform];
}

export function webCapabilities(): Capabilities {
  return {
    autoUpdate: false,
    bundledExtension: false,
    chromeExtension: true,
    notifications: typeof window !== "undefined" && "Notification" in window,
    inlineOfflineReader: false,
    downloadPromos: true,
    storeReviewUrl: null,
  };
}
