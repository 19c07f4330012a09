// The download page's texts, in one place.
import { HOSTED_SERVER_HOST } from "../client/config";

export const HEADING = "Qirō";
export const TAGLINE = "Your todo, calendar, reading list, and projects — offline-first, synced across web, desktop, and mobile.";
export const OPEN_WEB_APP = "Open the web app";

export const desktopTitle = (os: string) => `Desktop app (${os})`;
export const WINDOWS_BUTTON = "Download for Windows (.exe)";
export const WINDOWS_NOTE =
  "The installer installs per-user and keeps itself up to date automatically. The Microsoft Store version updates through the Store and shows no SmartScreen prompt.";
export const MS_STORE_ALT = "Get it from Microsoft";

export const MAC_SUBTITLE = "Apple Silicon & Intel";
export const MAC_BUTTON = "Download for macOS";

export const MOBILE_TITLE = "Mobile app (iPhone, iPad & Android)";
export const MOBILE_LEAD = "The full suite on your phone — same account, and the same offline-first local database as every other device.";
export const APP_STORE_ALT = "Download on the App Store";
export const PLAY_ALT = "Get it on Google Play";
export const MOBILE_NOTE = "Your phone keeps its own complete copy of your data and syncs in the background. Updates come through the store.";

export const EXTENSION_TITLE = "Chrome extension";
export const EXTENSION_LEAD =
  "Save the page you're on — with a full offline copy — to your reading list. Chrome, Edge, Brave, or any Chromium browser (Chrome 116+).";
export const WEB_STORE_BUTTON = "Get it from the Chrome Web Store";
export const ZIP_BUTTON = "Download .zip (unpacked)";
/** The server the web-store build of the extension talks to. */
export const EXTENSION_SERVER = HOSTED_SERVER_HOST;
