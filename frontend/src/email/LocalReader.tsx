import { Paperclip } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import type { CalyraClient } from "../client/client";
import { errorText } from "../client/errorText";
import { useLiveQuery } from "../client/liveQuery";
import type { EmailAttachmentDto, EmailMessageDto } from "../client/types";
import { BodyFrame, MessageHeader } from "./MessageHeader";
import type { ReplyKind } from "./frame";
import { parseAddressList, sizeLabel } from "./messages";
import { MAIL_TEXT } from "./texts";

const Note = ({ children }: { children: string }) => <p className="p-6 text-center text-sm text-muted-foreground">{children}</p>;

/**
 * A message of the local store outside the loaded rows: fetched by id; a
 * missing or deleted one is null, undefined while it is asked for.
 */
function useMessageById(client: CalyraClient, id: number, wanted: boolean): EmailMessageDto | null | undefined {
  const fetcher = useCallback(
    () => client.getEmailMessage(id).then((m) => (m && !m.deletedAt ? m : null), () => null),
    [client, id],
  );
  return useLiveQuery<EmailMessageDto | null | undefined>(client, wanted ? fetcher : null, undefined, "email:message");
}

function useBodyUrl(client: CalyraClient, message: EmailMessageDto | null | undefined, images: boolean) {
  const [state, setState] = useState<{ url: string | null; error: string | null }>({ url: null, error: null });
  const uuid = message?.uuid;
  const available = message?.bodyStatus === "available";
  useEffect(() => {
    setState({ url: null, error: null });
    if (!uuid || !available) return;
    let active = true;
    client.mailBodyUrl(uuid, images).then(
      (url) => active && setState({ url, error: null }),
      (failure) => active && setState({ url: null, error: errorText(failure) }),
    );
    return () => {
      active = false;
    };
  }, [client, uuid, available, images]);
  return state;
}

function useAttachments(client: CalyraClient, message: EmailMessageDto | null | undefined): EmailAttachmentDto[] {
  const [list, setList] = useState<EmailAttachmentDto[]>([]);
  const id = message?.id;
  const has = message?.hasAttachments === true;
  useEffect(() => {
    setList([]);
    if (id === undefined || !has) return;
    let active = true;
    client.listEmailAttachments(id).then(
      (answer) => active && setList(answer),
      () => {},
    );
    return () => {
      active = false;
    };
  }, [client, id, has]);
  return list;
}

/** The reader of a message of the local store; its body is the server's page in a sandboxed frame. */
export function LocalReader(props: {
  client: CalyraClient;
  messageId: number;
  /** the message among the loaded rows, if it is there */
  loaded: EmailMessageDto | undefined;
  narrow: boolean;
  onBack(): void;
  onStar(message: EmailMessageDto): void;
  onReply(kind: ReplyKind, message: EmailMessageDto): void;
}) {
  const { client } = props;
  const fetched = useMessageById(client, props.messageId, props.loaded === undefined);
  const message = props.loaded ?? fetched;
  const [images, setImages] = useState(false);
  const body = useBodyUrl(client, message, images);
  const attachments = useAttachments(client, message);

  if (message === undefined) return <Note>{MAIL_TEXT.loading}</Note>;
  if (message === null) return <Note>{MAIL_TEXT.noLongerAvailable}</Note>;

  const available = message.bodyStatus === "available";
  const download = (attachment: EmailAttachmentDto) => {
    client
      .mailAttachmentUrl(message.uuid, attachment.uuid)
      .then((url) => client.openPageUrl(url))
      .catch(() => {});
  };
  let content;
  if (!available) content = <Note>{message.bodyStatus === "failed" ? MAIL_TEXT.bodyFailed : MAIL_TEXT.bodyPending}</Note>;
  else if (body.error) content = <Note>{MAIL_TEXT.loadFailed + body.error}</Note>;
  else if (!body.url) content = <Note>{MAIL_TEXT.loading}</Note>;
  else content = <BodyFrame src={body.url} />;

  return (
    <article aria-label={message.subject || MAIL_TEXT.noSubject} className="flex h-full min-h-0 flex-col">
      <MessageHeader
        message={{ ...message, to: parseAddressList(message.toAddrs), cc: parseAddressList(message.ccAddrs) }}
        narrow={props.narrow}
        onBack={props.onBack}
        onStar={() => props.onStar(message)}
        onReply={(kind) => props.onReply(kind, message)}
        onLoadImages={available && !images ? () => setImages(true) : null}
      >
        {attachments.length > 0 && (
          <ul className="flex flex-wrap gap-2 pt-1">
            {attachments.map((a) => (
              <li key={a.uuid}>
                <button
                  type="button"
                  title={MAIL_TEXT.download + a.filename}
                  className="flex items-center gap-1.5 rounded-md border bg-muted/40 px-2 py-1 text-xs hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
                  onClick={() => download(a)}
                >
                  <Paperclip className="size-3.5" />
                  <span className="max-w-48 truncate">{a.filename}</span>
                  <span className="text-muted-foreground">{sizeLabel(a.sizeBytes)}</span>
                </button>
              </li>
            ))}
          </ul>
        )}
      </MessageHeader>
      <div className="flex min-h-0 flex-1 flex-col">{content}</div>
    </article>
  );
}
