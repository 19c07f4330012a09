// Analytics of the web edition. Active only when the page runs as the web
// edition on the product's own web host (or with the "qiro-ga-debug" key),
// and only when the build names a measurement id. In the desktop window it
// never starts, and every call here does nothing. Failures are swallowed.

import { detectRuntime } from "../client/platform";
import { readLocal } from "../services/storage";

const MEASUREMENT_ID = (import.meta.env.VITE_QIRO_GA_ID as string | undefined) ?? "";
const PRODUCT_HOST = (import.meta.env.VITE_QIRO_WEB_HOST as string | undefined) ?? "";
const COOKIE_DOMAIN = (import.meta.env.VITE_QIRO_COOKIE_DOMAIN as string | undefined) ?? "";
export const CONSENT_COOKIE = "qiro-consent";
export const DEBUG_KEY = "qiro-ga-debug";
const CONSENT_KINDS = ["ad_storage", "ad_user_data", "ad_personalization", "analytics_storage"] as const;

type Gtag = (...args: unknown[]) => void;
let gtag: Gtag | null = null;

function debugMode(): boolean {
  return readLocal(DEBUG_KEY) !== null;
}

/** Whether this page may use analytics at all. */
export function analyticsAllowed(): boolean {
  if (detectRuntime() !== "web" || !MEASUREMENT_ID) return false;
  return (PRODUCT_HOST !== "" && location.hostname === PRODUCT_HOST) || debugMode();
}

export function isAnalyticsActive(): boolean {
  return gtag !== null;
}

export function consentCookie(): "granted" | "denied" | null {
  const match = document.cookie.match(/(?:^|;\s*)qiro-consent=(granted|denied)/);
  return match ? (match[1] as "granted" | "denied") : null;
}

const consent = (value: "granted" | "denied") => Object.fromEntries(CONSENT_KINDS.map((k) => [k, value]));

/** Starts the tag when allowed: consent denied by default, granted by the cookie. */
export function startAnalytics(): void {
  try {
    if (!analyticsAllowed() || gtag) return;
    const w = window as unknown as { dataLayer: unknown[] };
    w.dataLayer = w.dataLayer ?? [];
    gtag = function () {
      // the tag reads its arguments object, as its own snippet does
      // eslint-disable-next-line prefer-rest-params
      w.dataLayer.push(arguments);
    };
    gtag("consent", "default", consent("denied"));
    if (consentCookie() === "granted") gtag("consent", "update", consent("granted"));
    const script = document.createElement("script");
    script.async = true;
    script.src = `https://www.googletagmanager.com/gtag/js?id=${encodeURIComponent(MEASUREMENT_ID)}`;
    document.head.appendChild(script);
    gtag("js", new Date());
    gtag("config", MEASUREMENT_ID, {
      send_page_view: false,
      cookie_domain: COOKIE_DOMAIN || undefined,
      ...(debugMode() ? { debug_mode: true } : {}),
    });
  } catch {
    gtag = null;
  }
}

/** Records one event while active. */
export function track(event: string, params: Record<string, unknown> = {}): void {
  try {
    gtag?.("event", event, params);
  } catch {
    // analytics never gets in the user's way
  }
}

/** Stores the visitor's choice and updates the tag's consent. */
export function chooseConsent(value: "granted" | "denied"): void {
  try {
    gtag?.("consent", "update", consent(value));
    let cookie = `${CONSENT_COOKIE}=${value}; Path=/; Max-Age=31536000; SameSite=Lax`;
    if (COOKIE_DOMAIN && (location.hostname === COOKIE_DOMAIN || location.hostname.endsWith(`.${COOKIE_DOMAIN}`))) {
      cookie += `; Domain=${COOKIE_DOMAIN}; Secure`;
    }
    document.cookie = cookie;
  } catch {
    // as for track
  }
}
