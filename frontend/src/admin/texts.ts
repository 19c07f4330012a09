// The console's texts, in one place.
import { APP_VERSION } from "../client/config";

export const LOADING = "Loading…";
export const REFUSED = "This page requires a server admin account.";
export const BACK_TO_APP = "Back to the app";
export const TITLE = "Server admin";
export const BACK = "Back";
export const REFRESH = "Refresh";

export const SERVER = "Server";
export const VERSION = "Version";
export const UPTIME = "Uptime";
export const SYNC_EPOCH = "Sync epoch";
export const SESSIONS = "Sessions";
export const DISK = "Disk";
export const DISK_METER = "Disk usage";
export const NO_DISK_STATS = "Disk stats unavailable on this host.";
export const USED_BY = "Used by Qirō:";
export const QUOTA = "Per-user quota:";
export const UNLIMITED = "unlimited";
export const OVER_80 = "over 80%";

export const RELEASES = "Releases";
export const RELEASE_HEAD = ["Platform", "Version", "Published", "Signing", "Artifact"];

export const ERRORS = "Errors";
export const DISTINCT_24H = "Distinct (24 h)";
export const NO_ERRORS = "No errors in the last 30 days. 🎉";
export const ERROR_HEAD = ["Source", "Error", "Where", "Count", "Version", "Last seen"];
export const SHOW_STACK = "Show stack";
export const HIDE_STACK = "Hide stack";
export const SENTRY = "Sentry — unresolved";

export const ACTIVITY = "Activity";
export const USERS = "Users";
export const ACTIVE_7D = "Active (7d)";
export const ACTIVE_30D = "Active (30d)";
export const DEVICES = "Devices";
export const SIGNUPS = "Signups";
export const NO_SIGNUPS = "No signups in the last 30 days.";
export const SIGNUP_CHART = "Signups per day, last 30 days";

export const USER_HEAD = ["Email", "Joined", "Source", "Storage", "Devices", "Sessions", "Ops", "Mail", "Last seen"];
export const ADMIN = "Admin";
export const NOT_VERIFIED = "Email not verified";

export const FEATURES = "Features";
export const NO_FLAGS = "This server build has no feature flags.";
export const FOR_EVERYONE = "Enabled for everyone";

export const FLEET = "Client fleet";
export const NO_FLEET = "No devices seen yet (clients appear after their first sync pull).";
export const FLEET_HEAD = ["Device", "User", "Platform", "Version", "First seen", "Last seen"];
export const OTHER_BUILD = `This build is v${APP_VERSION}`;

export const MAIL_QUEUE = "Mail queue";
export const QUEUE_EMPTY = "Queue is empty.";
export const MAIL_HEAD = ["Action", "User", "Status", "Attempts", "Last error", "Created"];

export const SETTINGS_SECTION = "Server admin";
export const SETTINGS_BUTTON = "Server admin dashboard";
