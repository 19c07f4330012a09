// The server's admin records, with the keys as the server sends them.

export interface Overview {
  server: { version: string; uptime_secs: number; sync_epoch: number; storage_quota_bytes: number | null };
  totals: { users: number; devices: number; active_sessions: number; users_over_80pct: number };
  activity: { active_users_7d: number; active_users_30d: number; signups_by_day: { day: string; count: number }[] };
  storage: { data_dir_bytes: number; pg_database_bytes: number };
  disk: { total_bytes: number | null; available_bytes: number | null; used_percent: number | null };
}

export interface AdminUser {
  id: string;
  email: string;
  is_admin: boolean;
  email_verified: boolean;
  created_at: string;
  acquisition_source?: string | null;
  storage: { total_bytes: number; db_bytes: number; pages_bytes: number; mail_bytes: number };
  percent_of_quota: number | null;
  device_count: number;
  session_count: number;
  op_count: number;
  mail_accounts: number;
  last_seen_at?: string | null;
}

export interface AdminDevice {
  user_id: string;
  device_id: string;
  device_name?: string | null;
  email: string;
  platform: string;
  client_version?: string | null;
  first_seen_at: string;
  last_seen_at: string;
}

export interface MailQueue {
  counts: Record<string, number>;
  recent: {
    id: string | number;
    kind: string;
    email: string;
    account_uuid: string;
    status: string;
    attempts: number;
    last_error?: string | null;
    created_at: string;
  }[];
}

export interface ErrorsAnswer {
  distinct_24h: number;
  counts_by_source: Record<string, number | undefined>;
  recent: {
    id: string | number;
    source: string;
    message: string;
    route?: string | null;
    email?: string | null;
    count: number;
    app_version?: string | null;
    last_seen_at: string;
    stack?: string | null;
  }[];
}

export interface SentryAnswer {
  org: string;
  project: string;
  issues: {
    id: string;
    title: string;
    permalink?: string | null;
    culprit?: string | null;
    count: number;
    user_count: number;
    last_seen?: string | null;
  }[];
}

export interface Release {
  platform: string;
  channel: string;
  version: string | null;
  status?: string | null;
  pub_date?: string | null;
  signing?: string | null;
  url?: string | null;
  filename?: string | null;
  size_bytes?: number | null;
}

export interface FeatureFlag {
  flag: string;
  description: string;
  enabled_for_all: boolean;
  user_ids: string[];
}

/** An answer's list: the list itself, or the named member of a record. */
export function listOf<T>(answer: unknown, member: string): T[] {
  if (Array.isArray(answer)) return answer as T[];
  const inner = typeof answer === "object" && answer !== null ? (answer as Record<string, unknown>)[member] : undefined;
  if (Array.isArray(inner)) return inner as T[];
  throw new Error("unexpected answer from the server");
}

/** An answer that must be a record. */
export function recordOf<T>(answer: unknown): T {
  if (typeof answer !== "object" || answer === null || Array.isArray(answer)) throw new Error("unexpected answer from the server");
  return answer as T;
}
