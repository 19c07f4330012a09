// The client of the web edition: the same methods as the desktop's, with the
// native side's work done in the page. The signed-in session lives in local
// storage, the user's data in the browser engine (one database per user,
// held by one tab at a time), and everything that lives on the server is
// asked of it directly (the calls in ServerCalls, which this class extends).
// Changes sync every 15 seconds and after each change, one pass at a time.

import { afterChange, commandOf, followChange } from "../afterChange";
import type {
  EmailDraftContent,
  HistoryPage,
  NewEmailDraft,
  NewProjectItem,
  NoteDbFieldChanges,
  NoteDbRowChanges,
  NoteDbTableChanges,
  NoteDbViewChanges,
  VaultSettingsChanges,
} from "../api";
import { todayLocal } from "../dates";
import { CalyraDb } from "../engine/CalyraDb";
import { loadEngine } from "../engine/loadEngine";
import type { CalyraDbOperations } from "../engine/operations.generated";
import { webCapabilities, type Capabilities } from "../platform";
import type { AccountUser, HistoryEntryDto, ListKind, NotePageKind, StorageUsage, VaultCreated } from "../types";
import { holdDatabaseLock, showWaitingNotice, type LockManagerLike } from "./databaseLock";
import { httpError, NOT_AUTHENTICATED, QuotaExceededError, SessionChangedError, SessionExpiredError } from "./errors";
import { directOperations, engineResult, operationSpec } from "./localData";
import { ServerRoad, type Fetch } from "./requests";
import { ServerCalls } from "./ServerCalls";
import { SessionStore, userIdOf, type SessionStorage } from "./session";
import { pageSigner, type Signer } from "./signature";
import { failureStatus, syncPass } from "./syncPass";

export const SYNC_INTERVAL_MS = 15_000;
export const TEARDOWN_FAILED = "deleteAccount: local DB teardown failed";
/** A sign-in whose token names no account is refused: its data would land in a database nobody owns. */
export const NO_ACCOUNT_IN_TOKEN = "The server's sign-in answer does not name the account — try again.";

/** One user's open database as the client uses it. */
export type LocalDb = CalyraDbOperations & {
  free(): void;
  /** Settles once the writes so far are stored; a change is shown only then, so a tab closed at once keeps it. */
  persisted?(): Promise<void>;
};

/** What the client takes from the browser; tests pass fakes. */
export interface WebClientDeps {
  fetch: Fetch;
  storage: SessionStorage;
  signer: Signer;
  openDb(userId: string): Promise<LocalDb>;
  destroyDb(userId: string): Promise<void>;
  locks?: LockManagerLike;
  /** Shows that another tab holds the database; answers the function that hides it. */
  showWaiting(): () => void;
  online(): boolean;
}

export function browserDeps(): WebClientDeps {
  return {
    fetch: (path, init) => fetch(path, { ...init, credentials: "same-origin" }),
    storage: localStorage,
    signer: pageSigner(),
    openDb: (userId) => CalyraDb.open(userId, loadEngine),
    destroyDb: (userId) => CalyraDb.destroyDb(userId, loadEngine),
    locks: typeof navigator !== "undefined" ? (navigator.locks as LockManagerLike | undefined) : undefined,
    showWaiting: showWaitingNotice,
    online: () => typeof navigator === "undefined" || navigator.onLine,
  };
}

interface OpenDatabase {
  userId: string;
  db: Promise<LocalDb>;
  /** The instance once it is open (not while this tab waits for it). */
  instance(): LocalDb | null;
  close(): void;
}

interface TokenAnswer {
  access_token?: unknown;
  refresh_token?: unknown;
}

const enc = encodeURIComponent;

export class WebClient extends ServerCalls {
  readonly platform = "web";
  readonly capabilities: Capabilities = webCapabilities();
  loopId: ReturnType<typeof setInterval> | null = null;
  private readonly sessions: SessionStore;
  readonly road: ServerRoad;
  private opened: OpenDatabase | null = null;
  private passRunning: Promise<void> | null = null;
  private passQueued: Promise<void> | null = null;

  constructor(private readonly deps: WebClientDeps = browserDeps()) {
    super();
    this.sessions = new SessionStore(deps.storage);
    this.road = new ServerRoad(deps.fetch, this.sessions, deps.signer);
    const session = this.sessions.read();
    if (!session) return;
    if (!userIdOf(session.accessToken)) {
      this.sessions.remove();
      return;
    }
    this.syncNow().catch(() => {});
    this.startLoop();
  }

  protected signedIn(): boolean {
    return this.sessions.read() !== null;
  }

  /** The promise of the open database, or null. */
  get dbReady(): Promise<LocalDb> | null {
    return this.opened?.db ?? null;
  }

  // ---- the database ----

  /** The signed-in user's database, opened on first use. */
  db(): Promise<LocalDb> {
    if (this.opened) return this.opened.db;
    const session = this.sessions.read();
    const userId = session && userIdOf(session.accessToken);
    if (!userId) return Promise.reject(new Error(NOT_AUTHENTICATED));
    return this.open(userId).db;
  }

  private open(userId: string): OpenDatabase {
    let closed = false;
    let release: () => void = () => {};
    const waiting: { hide: (() => void) | null } = { hide: null };
    let instance: LocalDb | null = null;
    const opened: OpenDatabase = {
      userId,
      db: Promise.resolve(null as unknown as LocalDb),
      instance: () => instance,
      close: () => {
        closed = true;
        waiting.hide?.();
        if (!instance) return;
        try {
          instance.free();
        } catch {
          // already released
        }
        instance = null;
        release();
      },
    };
    opened.db = (async () => {
      release = await holdDatabaseLock(this.deps.locks, userId, () => {
        waiting.hide = this.deps.showWaiting();
      });
      waiting.hide?.();
      if (closed) {
        release();
        throw new SessionChangedError();
      }
      let db: LocalDb;
      try {
        db = await this.deps.openDb(userId);
      } catch (error) {
        release();
        // a later call tries again
        if (this.opened === opened) this.opened = null;
        throw error;
      }
      if (closed) {
        db.free();
        release();
        throw new SessionChangedError();
      }
      instance = db;
      return db;
    })();
    opened.db.catch(() => {});
    this.opened = opened;
    return opened;
  }

  /** Frees the open database and lets another tab have it. */
  private closeDb(): void {
    const opened = this.opened;
    this.opened = null;
    opened?.close();
  }

  /** Ends the session: stored session gone, loop stopped, database freed. */
  private endSession(): void {
    this.sessions.remove();
    this.stopLoop();
    this.closeDb();
  }

  /** Runs the engine operation `name` and follows the after-change table of its command. */
  private async local<T>(name: keyof CalyraDbOperations, ...args: unknown[]): Promise<T> {
    const command = commandOf(name);
    const owners = this.noteCall(command);
    let raw: unknown;
    try {
      const db = await this.db();
      const operation = db[name] as (...values: unknown[]) => unknown;
      raw = operation.apply(db, args);
      await db.persisted?.();
    } finally {
      this.noteAnswered(owners);
    }
    followChange(this, afterChange(command), command);
    return engineResult(operationSpec(name), raw) as T;
  }

  // ---- sign-in and the session ----

  private async authenticate(path: string, body: Record<string, unknown>, email: string): Promise<AccountUser> {
    const answer = await this.road.signedFetch(path, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body),
    });
    if (!answer.ok) throw httpError(answer.status, answer.text());
    const tokens = answer.json<TokenAnswer>();
    const accessToken = typeof tokens.access_token === "string" ? tokens.access_token : "";
    const refreshToken = typeof tokens.refresh_token === "string" ? tokens.refresh_token : "";
    const userId = userIdOf(accessToken);
    if (!userId) throw new Error(NO_ACCOUNT_IN_TOKEN);
    // whatever an earlier session left open belongs to it, not to this one
    this.stopLoop();
    this.closeDb();
    this.sessions.save({ accessToken, refreshToken, email });
    this.status = "idle";
    this.warningDetail = null;
    await this.db();
    await this.syncNow().catch(() => {});
    this.startLoop();
    return { userId, email };
  }

  login(email: string, password: string): Promise<AccountUser> {
    return this.authenticate("/api/auth/login", { email, password }, email);
  }

  register(email: string, password: string, acquisitionSource?: string | null): Promise<AccountUser> {
    const body: Record<string, unknown> = { email, password };
    if (acquisitionSource) body.acquisition_source = acquisitionSource;
    return this.authenticate("/api/auth/register", body, email);
  }

  async logout(): Promise<void> {
    const session = this.sessions.read();
    if (session) {
      let deviceId = "";
      try {
        // a tab still waiting for the database signs out without its device id
        deviceId = this.opened?.instance()?.deviceId() ?? "";
      } catch {
        // signed out all the same
      }
      try {
        await this.road.signedFetch("/api/auth/logout", {
          method: "POST",
          headers: { Authorization: `Bearer ${session.accessToken}`, "Content-Type": "application/json" },
          body: JSON.stringify({ refresh_token: session.refreshToken, device_id: deviceId }),
        });
      } catch {
        // the server forgets the token by itself in time
      }
    }
    this.endSession();
    followChange(this, afterChange("logout"));
  }

  async deleteAccount(password: string): Promise<void> {
    const session = this.sessions.read();
    if (!session) throw new Error(NOT_AUTHENTICATED);
    await this.road.authedFetch("/api/account/delete", { password });
    const userId = userIdOf(session.accessToken);
    this.endSession();
    if (userId) {
      try {
        await this.deps.destroyDb(userId);
      } catch (error) {
        console.error(TEARDOWN_FAILED, error);
      }
    }
    followChange(this, afterChange("delete_account"));
  }

  async currentAuth(): Promise<AccountUser | null> {
    const session = this.sessions.read();
    const userId = session && userIdOf(session.accessToken);
    return session && userId ? { userId, email: session.email } : null;
  }

  // ---- sync ----

  /** One pass at a time: a request while one runs is served by one pass after it. */
  syncNow(): Promise<void> {
    if (this.passRunning) {
      this.passQueued ??= this.passRunning
        .catch(() => {})
        .then(() => {
          this.passQueued = null;
          return this.syncNow();
        });
      return this.passQueued;
    }
    const pass = this.runPass().finally(() => {
      if (this.passRunning === pass) this.passRunning = null;
    });
    this.passRunning = pass;
    return pass;
  }

  private async runPass(): Promise<void> {
    if (!this.sessions.read()) return;
    const generation = this.sessions.generation;
    const current = () => this.sessions.generation === generation;
    let db: LocalDb | null = null;
    try {
      db = await this.db();
      if (!current()) return;
      this.status = "syncing";
      const warning = await syncPass(db, (path, body) => this.road.authedFetch(path, body, generation), current);
      this.warningDetail = warning;
      this.status = "idle";
      this.emitChange();
    } catch (error) {
      // a pass of a session that has ended leaves nothing behind
      if (error instanceof SessionChangedError || !current()) return;
      if (error instanceof QuotaExceededError && db) {
        try {
          db.recordStorageUsage(error.usageBytes, error.quotaBytes);
        } catch {
          // the status still tells
        }
      }
      if (error instanceof SessionExpiredError) this.endSession();
      const { status, detail } = failureStatus(error, this.deps.online());
      this.status = status;
      this.warningDetail = detail;
      this.emitChange();
      throw error;
    }
  }

  startLoop(): void {
    this.loopId ??= setInterval(() => {
      this.syncNow().catch(() => {});
    }, SYNC_INTERVAL_MS);
  }

  stopLoop(): void {
    if (this.loopId !== null) clearInterval(this.loopId);
    this.loopId = null;
  }

  // ---- the storage figures the passes recorded ----

  async storageUsage(): Promise<StorageUsage | null> {
    if (!this.signedIn()) return null;
    return this.local<StorageUsage | null>("storageUsage");
  }

  // ---- the browser ----

  async openPageUrl(url: string): Promise<void> {
    window.open(url, "_blank", "noopener");
  }
  async openOfflineCopy(pageUuid: string): Promise<void> {
    const { token } = await this.road.authedFetch<{ token: string }>(`/api/saved_pages/${pageUuid}/content_token`, {});
    window.open(`/api/saved_pages/${pageUuid}/content?ct=${enc(token)}`, "_blank", "noopener");
  }
  async requestNotificationPermission(): Promise<boolean> {
    if (typeof Notification === "undefined") return false;
    return (await Notification.requestPermission()) === "granted";
  }
  async notify(title: string, body: string): Promise<void> {
    if (typeof Notification === "undefined" || Notification.permission !== "granted") return;
    new Notification(title, { body });
  }

  // ---- the data, where the arguments are converted on the way ----

  addTask(listId: number, title: string, options: { sectionId?: number | null; dueDate?: string | null } = {}): Promise<number> {
    return this.local("addTask", listId, title, options.sectionId, options.dueDate);
  }
  setCompleted(taskId: number, completed: boolean): Promise<void> {
    return this.local("setCompleted", taskId, completed, todayLocal());
  }
  completeRecurring(taskId: number, nextDueDate: string): Promise<number> {
    return this.local("completeRecurring", taskId, nextDueDate, todayLocal());
  }
  setPageCompleted(pageId: number, completed: boolean): Promise<void> {
    return this.local("setPageCompleted", pageId, completed, todayLocal());
  }
  addList(name: string, kind: ListKind = "list"): Promise<number> {
    return this.local("addTaskList", name, kind);
  }
  deleteList(listId: number): Promise<void> {
    return this.local("deleteTaskList", listId);
  }
  renameList(listId: number, name: string): Promise<void> {
    return this.local("renameTaskList", listId, name);
  }
  addNotePage(parentUuid: string | null, title: string, kind: NotePageKind = "page", uuid?: string | null): Promise<string> {
    return this.local("addNotePage", parentUuid, title, kind, uuid);
  }
  async addProjectItem(item: NewProjectItem): Promise<void> {
    await this.local(
      "addProjectItem",
      item.uuid ?? "",
      item.projectId,
      item.parentUuid,
      item.name,
      item.startDate,
      item.endDate,
      item.isMilestone ?? false,
      item.percentComplete ?? 0,
      item.position,
    );
  }
  getHistoryFeed(options: { beforeId?: number | null; limit?: number; entityTypes?: string[] } = {}): Promise<HistoryEntryDto[]> {
    // the engine needs a limit; an absent one takes the entity history's page size
    return this.local("historyFeed", options.beforeId ?? 0, options.limit ?? 100, JSON.stringify(options.entityTypes ?? []));
  }
  getEntityHistory(uuid: string, options: HistoryPage = {}): Promise<HistoryEntryDto[]> {
    return this.local("entityHistory", uuid, options.beforeId ?? 0, options.limit ?? 100);
  }
  createVault(name: string, password: string, apps: string[]): Promise<VaultCreated> {
    return this.local("createVault", name, password, JSON.stringify(apps));
  }
  updateVaultSettings(uuid: string, changes: VaultSettingsChanges): Promise<void> {
    const apps = changes.apps ? JSON.stringify(changes.apps) : null;
    return this.local("updateVaultSettings", uuid, changes.name, changes.autoRelockSecs, apps);
  }
  addEmailDraft(draft: NewEmailDraft): Promise<number> {
    const [to, cc, bcc] = addressTexts(draft);
    return this.local(
      "addEmailDraft",
      draft.accountId,
      to,
      cc,
      bcc,
      draft.subject,
      draft.bodyText,
      draft.bodyHtml,
      draft.replyKind,
      draft.inReplyToProviderMessageId,
      draft.inReplyToThreadId,
    );
  }
  updateEmailDraftContent(draftId: number, draft: EmailDraftContent): Promise<void> {
    const [to, cc, bcc] = addressTexts(draft);
    return this.local("updateEmailDraftContent", draftId, to, cc, bcc, draft.subject, draft.bodyText, draft.bodyHtml);
  }
  updateNoteDbTable(uuid: string, changes: NoteDbTableChanges): Promise<void> {
    return this.local("updateNoteDbTable", uuid, changes.name, changes.visible, changes.position);
  }
  updateNoteDbField(uuid: string, changes: NoteDbFieldChanges): Promise<void> {
    return this.local("updateNoteDbField", uuid, changes.name, changes.fieldType, changes.config, changes.position);
  }
  updateNoteDbRow(uuid: string, changes: NoteDbRowChanges): Promise<void> {
    return this.local("updateNoteDbRow", uuid, changes.data, changes.position);
  }
  updateNoteDbView(uuid: string, changes: NoteDbViewChanges): Promise<void> {
    return this.local(
      "updateNoteDbView",
      uuid,
      changes.name,
      changes.viewType,
      changes.config,
      changes.visible,
      changes.isDefault,
      changes.position,
    );
  }
}

function addressTexts(draft: EmailDraftContent): [string, string, string] {
  return [JSON.stringify(draft.toAddrs), JSON.stringify(draft.ccAddrs), JSON.stringify(draft.bccAddrs)];
}

// Every other method of the data is the engine operation of its name, arguments unchanged.
{
  const prototype = WebClient.prototype as unknown as Record<string, unknown>;
  const own = (on: object, name: string) => Object.prototype.hasOwnProperty.call(on, name);
  const written = (name: string) => own(prototype, name) || own(ServerCalls.prototype, name);
  for (const spec of directOperations(written)) {
    prototype[spec.name] = function (this: { local(name: string, ...args: unknown[]): Promise<unknown> }, ...args: unknown[]) {
      return this.local(spec.name, ...args);
    };
  }
}
