// The saving of one compose screen, apart from the screen: every edit
// restarts a short timer, each save waits for the one before it, the first
// save creates the draft and later ones update it, and Send and Discard wait
// for the saves already asked for.

import type { EmailDraftContent, NewEmailDraft } from "../client/api";
import { errorText } from "../client/errorText";
import type { ReplyPrefill } from "./frame";
import { splitAddresses } from "./messages";

export const AUTOSAVE_MS = 800;

/** The client methods a compose screen writes through. */
export interface DraftWriter {
  addEmailDraft(draft: NewEmailDraft): Promise<number>;
  updateEmailDraftContent(draftId: number, draft: EmailDraftContent): Promise<void>;
  queueEmailDraftSend(draftId: number): Promise<void>;
  deleteEmailDraft(draftId: number): Promise<void>;
}

/** The fields of the compose screen as typed. */
export interface ComposeFields {
  to: string;
  cc: string;
  bcc: string;
  subject: string;
  body: string;
}

export type SaveResult = { ok: true } | { ok: false; error: string };

function contentOf(fields: ComposeFields): EmailDraftContent {
  return {
    toAddrs: splitAddresses(fields.to),
    ccAddrs: splitAddresses(fields.cc),
    bccAddrs: splitAddresses(fields.bcc),
    subject: fields.subject,
    bodyText: fields.body,
    bodyHtml: "",
  };
}

export class ComposeSession {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private latest: ComposeFields | null = null;
  private chain: Promise<unknown> = Promise.resolve();
  private pending = 0;

  constructor(
    private readonly writer: DraftWriter,
    private readonly accountId: number,
    private id: number | null,
    private readonly prefill: ReplyPrefill | null,
    /** told whenever saving starts or ends */
    private readonly onSaving: (saving: boolean) => void = () => {},
  ) {}

  get draftId(): number | null {
    return this.id;
  }

  /** An edit: the fields are saved AUTOSAVE_MS after the last one. */
  edit(fields: ComposeFields): void {
    this.latest = fields;
    this.stopTimer();
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.save(fields);
    }, AUTOSAVE_MS);
  }

  /** Leaving the screen: a save still waiting for its timer runs now. */
  flush(): void {
    if (!this.timer || !this.latest) return;
    this.stopTimer();
    void this.save(this.latest);
  }

  /** Saves after every save asked for before; a failure is reported, never thrown. */
  save(fields: ComposeFields): Promise<SaveResult> {
    this.pending++;
    if (this.pending === 1) this.onSaving(true);
    const run = async (): Promise<SaveResult> => {
      try {
        const content = contentOf(fields);
        if (this.id === null) {
          this.id = await this.writer.addEmailDraft({
            ...content,
            accountId: this.accountId,
            replyKind: this.prefill?.replyKind ?? "new",
            inReplyToProviderMessageId: this.prefill?.inReplyToProviderMessageId ?? null,
            inReplyToThreadId: this.prefill?.inReplyToThreadId ?? null,
          });
        } else {
          await this.writer.updateEmailDraftContent(this.id, content);
        }
        return { ok: true };
      } catch (error) {
        return { ok: false, error: errorText(error) };
      } finally {
        this.pending--;
        if (this.pending === 0) this.onSaving(false);
      }
    };
    const result = this.chain.then(run);
    this.chain = result;
    return result;
  }

  /**
   * Send: the fields are saved after every earlier save, and only when that
   * save landed is the draft queued. A failed save or queue leaves the screen
   * open with the error.
   */
  async send(fields: ComposeFields): Promise<SaveResult> {
    this.stopTimer();
    const saved = await this.save(fields);
    if (!saved.ok) return saved;
    if (this.id === null) return { ok: false, error: "the draft was not saved" };
    try {
      await this.writer.queueEmailDraftSend(this.id);
      return { ok: true };
    } catch (error) {
      return { ok: false, error: errorText(error) };
    }
  }

  /**
   * Discard: waits for the saves under way (the first one may be creating the
   * draft), then deletes the draft when there is one and `ask` agrees.
   * Resolves true when the screen is to close.
   */
  async discard(ask: () => Promise<boolean>): Promise<boolean> {
    this.stopTimer();
    await this.chain;
    if (this.id === null) return true;
    if (!(await ask())) return false;
    const id = this.id;
    this.id = null;
    await this.writer.deleteEmailDraft(id).catch(() => {});
    return true;
  }

  /** Stops a waiting save without running it (the screen goes without saving). */
  stopTimer(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }
}
