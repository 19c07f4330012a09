// What the web edition asks of the server itself, with no local copy: the
// account (its status, devices, usage, error reports and its data as a zip),
// the server's mail and the admin console. Each call is one request on the
// client's road; the life cycle, the database and the sync passes are
// WebClient's.

import { afterChange, followChange } from "../afterChange";
import { CalyraClient } from "../client";
import { downloadUrl } from "../download";
import type {
  AccountStatus,
  DeviceInfo,
  ErrorReport,
  ImportSummary,
  MailStatus,
  OnlineMessage,
  OnlineMessagePage,
  StorageUsage,
} from "../types";
import { pickFile } from "./pickFile";
import type { ServerRoad } from "./requests";

const enc = encodeURIComponent;

export abstract class ServerCalls extends CalyraClient {
  abstract readonly road: ServerRoad;
  /** Whether a session is stored: a report without one is not sent. */
  protected abstract signedIn(): boolean;

  // ---- account on the server ----

  async accountStatus(): Promise<AccountStatus> {
    const answer = await this.road.authedRequest<{ email_verified?: boolean }>("GET", "/api/auth/me");
    return { emailVerified: answer?.email_verified === true };
  }
  async featureFlags(): Promise<string[]> {
    return (await this.road.authedRequest<{ flags?: string[] }>("GET", "/api/account/flags"))?.flags ?? [];
  }
  async resendVerification(): Promise<void> {
    await this.road.authedFetch("/api/auth/resend-verification", {});
  }
  verifyEmail(token: string): Promise<void> {
    return this.road.unauthPost("/api/auth/verify-email", { token });
  }
  requestPasswordReset(email: string): Promise<void> {
    return this.road.unauthPost("/api/auth/request-reset", { email });
  }
  resetPassword(token: string, newPassword: string): Promise<void> {
    return this.road.unauthPost("/api/auth/reset-password", { token, new_password: newPassword });
  }
  async listDevices(): Promise<DeviceInfo[]> {
    return (await this.road.authedRequest<{ devices?: DeviceInfo[] }>("GET", "/api/auth/devices"))?.devices ?? [];
  }
  async fetchStorageUsage(): Promise<StorageUsage> {
    const answer = await this.road.authedRequest<{ usage_bytes?: number; quota_bytes?: number | null }>("GET", "/api/account/usage");
    return { usage_bytes: answer?.usage_bytes ?? 0, quota_bytes: answer?.quota_bytes ?? null };
  }
  async reportError(report: ErrorReport): Promise<void> {
    if (!this.signedIn()) return;
    try {
      await this.road.authedFetch("/api/errors", report);
    } catch {
      // a report that cannot be sent is not retried
    }
  }

  // ---- account data ----

  async exportAccountData(): Promise<void> {
    const { token } = await this.road.authedFetch<{ token: string }>("/api/account/export_token", {});
    downloadUrl(`/api/account/export?ct=${enc(token)}`);
  }

  /** Sends a zip of account data to the server, then syncs what it restored. */
  async importAccountData(bytes: Uint8Array): Promise<ImportSummary> {
    const summary = await this.road.authedUpload<ImportSummary>("/api/account/import", { bytes, contentType: "application/zip" });
    this.emitChange();
    this.syncNow().catch(() => {});
    return summary;
  }

  async importAccountDataFromDialog(): Promise<ImportSummary | null> {
    const file = await pickFile(".zip,application/zip");
    if (!file) return null;
    return this.importAccountData(new Uint8Array(await file.arrayBuffer()));
  }

  // ---- server mail ----

  mailStatus(): Promise<MailStatus> {
    return this.road.authedRequest("GET", "/api/mail/status");
  }
  async startMailOAuth(provider: string): Promise<string> {
    return (await this.road.authedFetch<{ auth_url: string }>(`/api/mail/oauth/${provider}/start`, {})).auth_url;
  }
  async disconnectMailAccount(accountUuid: string): Promise<void> {
    await this.road.authedRequest("DELETE", `/api/mail/accounts/${accountUuid}`);
    followChange(this, afterChange("disconnect_mail_account"));
  }
  async mailBodyUrl(messageUuid: string, withImages = false): Promise<string> {
    const { token } = await this.road.authedFetch<{ token: string }>(`/api/mail/messages/${messageUuid}/body_token`, {});
    return `/api/mail/messages/${messageUuid}/body?ct=${enc(token)}${withImages ? "&images=1" : ""}`;
  }
  async mailAttachmentUrl(messageUuid: string, attUuid: string): Promise<string> {
    const base = `/api/mail/messages/${messageUuid}/attachments/${attUuid}`;
    const { token } = await this.road.authedFetch<{ token: string }>(`${base}/token`, {});
    return `${base}?ct=${enc(token)}`;
  }
  listOnlineMessages(accountUuid: string, folderUuid: string, pageToken: string | null, limit: number): Promise<OnlineMessagePage> {
    const query = new URLSearchParams();
    if (pageToken) query.set("pageToken", pageToken);
    query.set("limit", String(limit));
    return this.road.authedRequest("GET", `/api/mail/accounts/${accountUuid}/folders/${folderUuid}/messages?${query}`);
  }
  getOnlineMessage(accountUuid: string, providerId: string): Promise<OnlineMessage> {
    return this.road.authedRequest("GET", `/api/mail/accounts/${accountUuid}/messages/${enc(providerId)}`);
  }
  async onlineMessageAction(accountUuid: string, providerId: string, kind: string, targetFolderUuid?: string | null): Promise<void> {
    await this.road.authedFetch(`/api/mail/accounts/${accountUuid}/messages/${enc(providerId)}/action`, {
      kind,
      targetFolderUuid: targetFolderUuid ?? null,
    });
    followChange(this, afterChange("online_message_action"));
  }

  // ---- the admin console ----

  adminProbe(): Promise<unknown> {
    return this.road.authedRequest("GET", "/api/admin/me");
  }
  adminOverview(): Promise<unknown> {
    return this.road.authedRequest("GET", "/api/admin/overview");
  }
  async adminUsers(): Promise<unknown> {
    return (await this.road.authedRequest<{ users?: unknown }>("GET", "/api/admin/users"))?.users;
  }
  async adminDevices(): Promise<unknown> {
    return (await this.road.authedRequest<{ devices?: unknown }>("GET", "/api/admin/devices"))?.devices;
  }
  adminMailQueue(): Promise<unknown> {
    return this.road.authedRequest("GET", "/api/admin/mail-queue");
  }
  adminErrors(): Promise<unknown> {
    return this.road.authedRequest("GET", "/api/admin/errors");
  }
  adminSentry(): Promise<unknown> {
    return this.road.authedRequest("GET", "/api/admin/sentry");
  }
  adminReleases(): Promise<unknown> {
    return this.road.authedRequest("GET", "/api/admin/releases");
  }
  async adminFlags(): Promise<unknown> {
    return (await this.road.authedRequest<{ flags?: unknown }>("GET", "/api/admin/flags"))?.flags;
  }
  adminSetFlagGlobal(...args: unknown[]): Promise<unknown> {
    const [flag, enabled] = args as [string, boolean];
    return this.road.authedFetch(`/api/admin/flags/${enc(flag)}`, { enabled_for_all: enabled });
  }
  adminSetFlagUser(...args: unknown[]): Promise<unknown> {
    const [flag, userId, enabled] = args as [string, string, boolean];
    return this.road.authedRequest(enabled ? "PUT" : "DELETE", `/api/admin/flags/${enc(flag)}/users/${enc(userId)}`);
  }
}
