import { ArrowLeft, Forward, Image, Reply, ReplyAll, Star } from "lucide-react";
import type { ReactNode } from "react";
import type { ReplyKind } from "./frame";
import { MAIL_TEXT } from "./texts";

export interface HeaderMessage {
  subject: string;
  fromName: string | null;
  fromAddr: string;
  sentAt: string | null;
  to: readonly string[];
  cc: readonly string[];
  isStarred: boolean;
}

function AddressLine({ label, list }: { label: string; list: readonly string[] }) {
  if (list.length === 0) return null;
  const text = list.join(", ");
  return (
    <p className="truncate text-xs text-muted-foreground" title={text}>
      {label}
      {text}
    </p>
  );
}

const button =
  "flex items-center gap-1.5 rounded-md border px-2.5 py-1 text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring";

/** The header of both readers: subject, star, sender, date, recipients and the reply buttons. */
export function MessageHeader(props: {
  message: HeaderMessage;
  narrow: boolean;
  onBack(): void;
  onStar(): void;
  onReply(kind: ReplyKind): void;
  onLoadImages: (() => void) | null;
  children?: ReactNode;
}) {
  const { message } = props;
  return (
    <header className="space-y-2 border-b px-4 py-3">
      {props.narrow && (
        <button type="button" className="-ml-1 flex items-center gap-1 rounded-md px-1 py-0.5 text-sm text-muted-foreground hover:bg-accent" onClick={props.onBack}>
          <ArrowLeft className="size-4" />
          {MAIL_TEXT.backToList}
        </button>
      )}
      <div className="flex items-start gap-2">
        <h2 className="min-w-0 flex-1 break-words text-lg font-semibold">{message.subject || MAIL_TEXT.noSubject}</h2>
        <button
          type="button"
          aria-label={message.isStarred ? MAIL_TEXT.unstar : MAIL_TEXT.star}
          className="rounded p-1 text-muted-foreground hover:text-amber-500 focus-visible:outline-2 focus-visible:outline-ring"
          onClick={props.onStar}
        >
          <Star className={`size-5 ${message.isStarred ? "fill-amber-400 text-amber-500" : ""}`} />
        </button>
      </div>
      <div className="flex flex-wrap items-baseline gap-x-3 text-sm">
        <span className="min-w-0 truncate">
          <span className="font-medium">{message.fromName || message.fromAddr}</span>
          {message.fromName && <span className="text-muted-foreground"> &lt;{message.fromAddr}&gt;</span>}
        </span>
        <span className="text-xs text-muted-foreground">{message.sentAt}</span>
      </div>
      <AddressLine label={MAIL_TEXT.to} list={message.to} />
      <AddressLine label={MAIL_TEXT.cc} list={message.cc} />
      <div className="flex flex-wrap gap-2 pt-1">
        <button type="button" className={button} onClick={() => props.onReply("reply")}>
          <Reply className="size-4" />
          {MAIL_TEXT.reply}
        </button>
        <button type="button" className={button} onClick={() => props.onReply("reply_all")}>
          <ReplyAll className="size-4" />
          {MAIL_TEXT.replyAll}
        </button>
        <button type="button" className={button} onClick={() => props.onReply("forward")}>
          <Forward className="size-4" />
          {MAIL_TEXT.forward}
        </button>
        {props.onLoadImages && (
          <button type="button" className={button} onClick={props.onLoadImages}>
            <Image className="size-4" />
            {MAIL_TEXT.loadImages}
          </button>
        )}
      </div>
      {props.children}
    </header>
  );
}

/** The frame that shows a message body: white, and sandboxed without any permission. */
export function BodyFrame(props: { src?: string; srcDoc?: string }) {
  return (
    <iframe
      title={MAIL_TEXT.messageBody}
      sandbox=""
      src={props.src}
      srcDoc={props.srcDoc}
      className="h-full min-h-64 w-full flex-1 border-0 bg-white"
    />
  );
}
