import { Paperclip } from "lucide-react";
import { useEffect, useState } from "react";
import type { CalyraClient } from "../client/client";
import { errorText } from "../client/errorText";
import type { OnlineMessage } from "../client/types";
import { BodyFrame, MessageHeader } from "./MessageHeader";
import type { ReplyKind } from "./frame";
import { onlineBodyDocument, sizeLabel } from "./messages";
import { MAIL_TEXT } from "./texts";

const Note = ({ children }: { children: string }) => <p className="p-6 text-center text-sm text-muted-foreground">{children}</p>;

const list = (value: unknown): string[] => (Array.isArray(value) ? value.filter((a): a is string => typeof a === "string") : []);

/** The reader of an online-only message, fetched from the provider through the server. */
export function OnlineReader(props: {
  client: CalyraClient;
  accountUuid: string;
  providerId: string;
  narrow: boolean;
  onBack(): void;
  /** tells the list that the star changed */
  onStarred(isStarred: boolean): void;
  onReply(kind: ReplyKind, message: OnlineMessage): void;
}) {
  const { client, accountUuid, providerId } = props;
  const [message, setMessage] = useState<OnlineMessage | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [images, setImages] = useState(false);

  useEffect(() => {
    let active = true;
    setMessage(null);
    setError(null);
    setImages(false);
    client.getOnlineMessage(accountUuid, providerId).then(
      (answer) => active && setMessage({ ...answer, toAddrs: list(answer.toAddrs), ccAddrs: list(answer.ccAddrs) }),
      (failure) => active && setError(errorText(failure)),
    );
    return () => {
      active = false;
    };
  }, [client, accountUuid, providerId]);

  if (error !== null) return <Note>{MAIL_TEXT.loadFailed + error}</Note>;
  if (!message) return <Note>{MAIL_TEXT.loading}</Note>;

  const star = () => {
    const next = !message.isStarred;
    client.onlineMessageAction(accountUuid, providerId, next ? "star" : "unstar").then(
      () => {
        setMessage((m) => (m && m.providerMessageId === providerId ? { ...m, isStarred: next } : m));
        props.onStarred(next);
      },
      () => {},
    );
  };
  const attachments = Array.isArray(message.attachments) ? message.attachments : [];

  return (
    <article aria-label={message.subject || MAIL_TEXT.noSubject} className="flex h-full min-h-0 flex-col">
      <MessageHeader
        message={{ ...message, to: message.toAddrs, cc: message.ccAddrs }}
        narrow={props.narrow}
        onBack={props.onBack}
        onStar={star}
        onReply={(kind) => props.onReply(kind, message)}
        onLoadImages={message.bodyHtml !== null && !images ? () => setImages(true) : null}
      >
        {attachments.length > 0 && (
          <ul className="flex flex-wrap gap-2 pt-1">
            {attachments.map((a) => (
              <li
                key={a.providerAttachmentId}
                title={MAIL_TEXT.onlineAttachment}
                className="flex items-center gap-1.5 rounded-md border bg-muted/40 px-2 py-1 text-xs text-muted-foreground"
              >
                <Paperclip className="size-3.5" />
                <span className="max-w-48 truncate text-foreground">{a.filename}</span>
                {sizeLabel(a.sizeBytes)}
              </li>
            ))}
          </ul>
        )}
      </MessageHeader>
      <div className="flex min-h-0 flex-1 flex-col">
        <BodyFrame srcDoc={onlineBodyDocument(message.bodyHtml, message.bodyText, images)} />
      </div>
    </article>
  );
}
