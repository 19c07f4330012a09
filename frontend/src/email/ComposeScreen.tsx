import { X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { confirmBox } from "./asks";
import { ComposeSession, type ComposeFields } from "./composeSession";
import type { ComposeState, EmailFrame } from "./frame";
import { parseAddressList, splitAddresses } from "./messages";
import { StatusBadge } from "./StatusBadge";
import { MAIL_TEXT } from "./texts";
import { useDrafts } from "./useDrafts";

function startingFields({ draft, prefill }: ComposeState): ComposeFields {
  if (draft) {
    const join = (json: string) => parseAddressList(json).join(", ");
    return { to: join(draft.toAddrs), cc: join(draft.ccAddrs), bcc: join(draft.bccAddrs), subject: draft.subject, body: draft.bodyText };
  }
  if (prefill) return { to: prefill.to, cc: prefill.cc, bcc: "", subject: prefill.subject, body: "" };
  return { to: "", cc: "", bcc: "", subject: "", body: "" };
}

const input =
  "min-w-0 flex-1 bg-transparent px-1 py-1.5 text-sm outline-none placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-ring rounded";

function Field({ label, value, placeholder, onChange }: { label: string; value: string; placeholder?: string; onChange(v: string): void }) {
  return (
    <label className="flex items-center gap-2 border-b px-4">
      <span className="w-16 shrink-0 text-sm text-muted-foreground">{label}</span>
      <input type="text" className={input} value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

/** The compose screen of one draft or new message, saved as it is typed. */
export function ComposeScreen({ frame, compose }: { frame: EmailFrame; compose: ComposeState }) {
  const { client } = frame;
  const [fields, setFields] = useState(() => startingFields(compose));
  const [saving, setSaving] = useState(false);
  const [draftId, setDraftId] = useState(compose.draftId);
  const [sendError, setSendError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const session = useRef<ComposeSession | null>(null);
  session.current ??= new ComposeSession(client, compose.accountId, compose.draftId, compose.prefill, (s) => {
    setSaving(s);
    setDraftId(session.current?.draftId ?? null);
  });

  // leaving the screen saves what the timer still holds
  useEffect(() => () => session.current?.flush(), []);

  const drafts = useDrafts(client, compose.accountId);
  const listed = draftId === null ? undefined : drafts.find((d) => d.id === draftId);
  const status = listed?.status ?? "draft";
  const listedError = listed?.sendError ?? null;

  const edit = (change: Partial<ComposeFields>) => {
    const next = { ...fields, ...change };
    setFields(next);
    setSendError(null);
    session.current!.edit(next);
  };

  const send = async () => {
    setBusy(true);
    const result = await session.current!.send(fields);
    setBusy(false);
    if (result.ok) frame.closeCompose();
    else setSendError(result.error);
  };

  const discard = async () => {
    setBusy(true);
    const close = await session.current!.discard(() => confirmBox(MAIL_TEXT.discardQuestion));
    setBusy(false);
    if (close) frame.closeCompose();
  };

  const heading =
    compose.draftId !== null ? MAIL_TEXT.editDraft : compose.prefill === null ? MAIL_TEXT.newMessage : fields.subject || MAIL_TEXT.replyHeading;
  const canSend = splitAddresses(fields.to).length > 0 && status !== "sending" && status !== "sent" && !busy;
  const shownError = sendError ?? (status === "failed" ? listedError : null);

  return (
    <div className="flex h-full min-h-0 flex-col">
      <header className="flex items-center gap-2 border-b px-4 py-3">
        <h2 className="min-w-0 flex-1 truncate font-semibold">{heading}</h2>
        <StatusBadge status={status} error={listedError} />
        {saving && <span className="text-xs text-muted-foreground">{MAIL_TEXT.saving}</span>}
        <button
          type="button"
          aria-label={MAIL_TEXT.closeCompose}
          title={MAIL_TEXT.closeCompose}
          className="rounded-md p-1.5 hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
          onClick={frame.closeCompose}
        >
          <X className="size-4" />
        </button>
      </header>
      <Field label={MAIL_TEXT.fieldTo} value={fields.to} placeholder={MAIL_TEXT.toPlaceholder} onChange={(to) => edit({ to })} />
      <Field label={MAIL_TEXT.fieldCc} value={fields.cc} onChange={(cc) => edit({ cc })} />
      <Field label={MAIL_TEXT.fieldBcc} value={fields.bcc} onChange={(bcc) => edit({ bcc })} />
      <Field label={MAIL_TEXT.fieldSubject} value={fields.subject} onChange={(subject) => edit({ subject })} />
      <textarea
        aria-label={MAIL_TEXT.fieldBody}
        placeholder={MAIL_TEXT.bodyPlaceholder}
        value={fields.body}
        className="min-h-40 flex-1 resize-none bg-transparent px-5 py-3 text-sm outline-none placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-ring"
        onChange={(e) => edit({ body: e.target.value })}
      />
      <footer className="flex flex-wrap items-center gap-2 border-t px-4 py-3">
        <button
          type="button"
          disabled={!canSend}
          className="rounded-md bg-primary px-4 py-1.5 text-sm font-medium text-primary-foreground hover:bg-primary/90 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-ring disabled:cursor-not-allowed disabled:opacity-50"
          onClick={() => void send()}
        >
          {MAIL_TEXT.send}
        </button>
        <button
          type="button"
          disabled={busy}
          className="rounded-md border px-4 py-1.5 text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring disabled:opacity-50"
          onClick={() => void discard()}
        >
          {MAIL_TEXT.discard}
        </button>
        {shownError && (
          <p role="alert" className="min-w-0 flex-1 text-sm text-destructive">
            {shownError}
          </p>
        )}
      </footer>
    </div>
  );
}
