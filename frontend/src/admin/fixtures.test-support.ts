// A server's admin answers for the console's tests and pictures.
import type { AdminDevice, AdminUser, ErrorsAnswer, FeatureFlag, MailQueue, Overview, Release, SentryAnswer } from "./records";

const DAY = 86_400_000;
/** A server time `days` before `now`, as the server writes it. */
export const serverTimeAgo = (days: number, now = Date.now()) => new Date(now - days * DAY).toISOString().replace("T", " ").slice(0, 19);

export function adminAnswers(now = Date.now()) {
  const today = new Date(now).toISOString().slice(0, 10);
  const dayBefore = (n: number) => new Date(now - n * DAY).toISOString().slice(0, 10);
  const overview: Overview = {
    server: { version: "1.0.10", uptime_secs: 200_000, sync_epoch: 3, storage_quota_bytes: 1024 ** 3 },
    totals: { users: 2, devices: 3, active_sessions: 4, users_over_80pct: 1 },
    activity: {
      active_users_7d: 2,
      active_users_30d: 2,
      signups_by_day: [
        { day: today, count: 2 },
        { day: dayBefore(3), count: 1 },
        { day: dayBefore(12), count: 4 },
      ],
    },
    storage: { data_dir_bytes: 52 * 1024 ** 2, pg_database_bytes: 18 * 1024 ** 2 },
    disk: { total_bytes: 500 * 1024 ** 3, available_bytes: 110 * 1024 ** 3, used_percent: 78 },
  };
  const users: AdminUser[] = [
    {
      id: "u-ann",
      email: "ann.silva@example.com",
      is_admin: true,
      email_verified: true,
      created_at: serverTimeAgo(40, now),
      acquisition_source: "newsletter",
      storage: { total_bytes: 870 * 1024 ** 2, db_bytes: 20 * 1024 ** 2, pages_bytes: 800 * 1024 ** 2, mail_bytes: 50 * 1024 ** 2 },
      percent_of_quota: 85,
      device_count: 2,
      session_count: 3,
      op_count: 1532,
      mail_accounts: 1,
      last_seen_at: serverTimeAgo(0.01, now),
    },
    {
      id: "u-ben",
      email: "ben.okafor@example.com",
      is_admin: false,
      email_verified: false,
      created_at: serverTimeAgo(0.5, now),
      storage: { total_bytes: 12_000, db_bytes: 12_000, pages_bytes: 0, mail_bytes: 0 },
      percent_of_quota: 0.1,
      device_count: 1,
      session_count: 1,
      op_count: 4,
      mail_accounts: 0,
    },
  ];
  const devices: AdminDevice[] = [
    { user_id: "u-ann", device_id: "d1", device_name: "Ann's laptop", email: "ann.silva@example.com", platform: "windows", client_version: "1.0.10", first_seen_at: serverTimeAgo(40, now), last_seen_at: serverTimeAgo(0.01, now) },
    { user_id: "u-ann", device_id: "d2", device_name: null, email: "ann.silva@example.com", platform: "ios", client_version: "1.0.9", first_seen_at: serverTimeAgo(120, now), last_seen_at: serverTimeAgo(91, now) },
    { user_id: "u-ben", device_id: "d3", email: "ben.okafor@example.com", platform: "web", client_version: "1.0.10", first_seen_at: serverTimeAgo(0.5, now), last_seen_at: serverTimeAgo(0.2, now) },
  ];
  const mailQueue: MailQueue = {
    counts: { done: 6, failed: 1, pending: 1 },
    recent: [
      { id: 9, kind: "verify_email", email: "ben.okafor@example.com", account_uuid: "acc-1", status: "pending", attempts: 0, created_at: serverTimeAgo(0.5, now) },
      { id: 8, kind: "send_draft", email: "ann.silva@example.com", account_uuid: "acc-2", status: "failed", attempts: 3, last_error: "550 mailbox unavailable", created_at: serverTimeAgo(1, now) },
    ],
  };
  const errors: ErrorsAnswer = {
    distinct_24h: 2,
    counts_by_source: { server: 1, web: 3, desktop: 2 },
    recent: [
      { id: 1, source: "desktop", message: "TypeError: cannot read properties of undefined (reading 'uuid')", route: "/notes", email: "ann.silva@example.com", count: 2, app_version: "1.0.10", last_seen_at: serverTimeAgo(0.02, now), stack: "TypeError: cannot read properties of undefined\n    at PageTree (PageTree.tsx:12:3)" },
      { id: 2, source: "server", message: "pull: database is locked", count: 1, last_seen_at: serverTimeAgo(2, now) },
    ],
  };
  const sentry: SentryAnswer = {
    org: "qiro",
    project: "web",
    issues: [{ id: "s1", title: "ResizeObserver loop limit exceeded", permalink: "https://sentry.example/issues/s1", culprit: "shell/app", count: 14, user_count: 1, last_seen: new Date(now - 3 * 3_600_000).toISOString() }],
  };
  const releases: Release[] = [
    { platform: "windows", channel: "stable", version: "1.0.10", pub_date: "2026-12-01T10:00:00Z", signing: "trusted", url: "https://releases.example/Qiro_1.0.10_x64-setup.exe", filename: "Qiro_1.0.10_x64-setup.exe", size_bytes: 9_800_000 },
    { platform: "macos", channel: "stable", version: "1.0.10", pub_date: "2026-12-01T10:00:00Z", signing: "none", url: "https://releases.example/Qiro_aarch64.app.tar.gz", filename: "Qiro_aarch64.app.tar.gz", size_bytes: null },
    { platform: "ios", channel: "testflight", version: "1.0.11", status: "READY_FOR_SALE", signing: null, url: "https://appstoreconnect.example/app/1" },
  ];
  const flags: FeatureFlag[] = [
    { flag: "email", description: "The Email module.", enabled_for_all: false, user_ids: ["u-ann"] },
    { flag: "projects_timeline", description: "The timeline view of projects.", enabled_for_all: true, user_ids: [] },
  ];
  return { overview, users, devices, mailQueue, errors, sentry, releases, flags };
}
