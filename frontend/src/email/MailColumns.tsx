import { useMemo } from "react";
import type { EmailFolderDto, EmailMessageDto, OnlineMessage } from "../client/types";
import { confirmBox } from "./asks";
import { DraftsList } from "./DraftsList";
import type { EmailFrame, ReplyKind } from "./frame";
import type { ListRow } from "./listRow";
import { localRow } from "./listRow";
import { LocalReader } from "./LocalReader";
import { MessageList } from "./MessageList";
import { archiveTarget, listKind, moveTargets, parseAddressList, replyPrefill } from "./messages";
import { OnlineReader } from "./OnlineReader";
import { MAIL_TEXT, movesOnlineOnlyQuestion } from "./texts";
import { useLocalList } from "./useLocalList";
import { useOnlineList } from "./useOnlineList";

const ignore = () => {};

/** The list header: the folder's name and its count. */
function ListHeader({ folder, count }: { folder: EmailFolderDto; count: string | null }) {
  return (
    <header className="flex items-baseline gap-2 border-b px-4 py-3">
      <h2 className="min-w-0 flex-1 truncate font-semibold">{folder.name}</h2>
      {count && <span className="shrink-0 text-xs text-muted-foreground">{count}</span>}
    </header>
  );
}

function Columns({ frame, list, reader }: { frame: EmailFrame; list: React.ReactNode; reader: React.ReactNode }) {
  const hasSelection = frame.selection !== null;
  if (frame.narrow) return <div className="flex h-full min-h-0 flex-col">{hasSelection ? reader : list}</div>;
  return (
    <div className="flex h-full min-h-0">
      <section aria-label="Message list" className="flex w-[22rem] shrink-0 flex-col border-r lg:w-[26rem]">
        {list}
      </section>
      <section aria-label="Reading" className="flex min-w-0 flex-1 flex-col">
        {reader}
      </section>
    </div>
  );
}

const NothingSelected = () => (
  <div className="flex h-full items-center justify-center p-6 text-sm text-muted-foreground">{MAIL_TEXT.selectMessage}</div>
);

function useReply(frame: EmailFrame) {
  return (kind: ReplyKind, message: { subject: string; fromAddr: string; toAddrs: readonly string[]; ccAddrs: readonly string[]; providerMessageId: string; providerThreadId: string | null }) => {
    if (!frame.account) return;
    frame.openCompose({ accountId: frame.account.id, draftId: null, draft: null, prefill: replyPrefill(message, kind, frame.emailAddress) });
  };
}

function LocalFolder({ frame, folder }: { frame: EmailFrame; folder: EmailFolderDto }) {
  const { client } = frame;
  const list = useLocalList(client, folder.id);
  const rows = useMemo(() => list.messages.map(localRow), [list.messages]);
  const archive = archiveTarget(frame.accountFolders, folder.id);
  const reply = useReply(frame);
  const selectedId = frame.selection?.kind === "local" ? frame.selection.id : null;
  const byId = (key: string) => list.messages.find((m) => String(m.id) === key);

  const clearIf = (id: number) => {
    if (selectedId === id) frame.select(null);
  };
  const move = async (id: number, target: EmailFolderDto) => {
    if (target.offlinePolicy !== "offline" && !(await confirmBox(movesOnlineOnlyQuestion(target.name)))) return;
    client.moveEmailMessage(id, target.id).then(() => clearIf(id), ignore);
  };
  const select = (row: ListRow) => {
    const message = byId(row.key);
    if (!message) return;
    frame.select({ kind: "local", id: message.id });
    if (!message.isRead) client.setEmailMessageRead(message.id, true).catch(ignore);
  };
  const star = (message: Pick<EmailMessageDto, "id" | "isStarred">) => client.setEmailMessageStarred(message.id, !message.isStarred).catch(ignore);

  const listColumn = (
    <>
      <ListHeader folder={folder} count={`${list.total}${MAIL_TEXT.local}`} />
      <MessageList
        rows={rows}
        selectedKey={selectedId === null ? null : String(selectedId)}
        emptyText={MAIL_TEXT.noMessagesOffline}
        loading={false}
        hasMore={list.hasMore}
        canArchive={archive !== null}
        onSelect={select}
        onStar={(row) => star({ id: Number(row.key), isStarred: row.isStarred })}
        onArchive={(row) => archive && void move(Number(row.key), archive)}
        onDelete={(row) => {
          const id = Number(row.key);
          client.deleteEmailMessage(id).then(() => clearIf(id), ignore);
        }}
        moveTargets={moveTargets(frame.accountFolders, folder.id)}
        onMove={(row, target) => void move(Number(row.key), target)}
        onLoadMore={list.loadMore}
      />
    </>
  );
  const reader =
    selectedId === null ? (
      <NothingSelected />
    ) : (
      <LocalReader
        key={selectedId}
        client={client}
        messageId={selectedId}
        loaded={list.messages.find((m) => m.id === selectedId)}
        narrow={frame.narrow}
        onBack={() => frame.select(null)}
        onStar={star}
        onReply={(kind, m) =>
          reply(kind, { ...m, toAddrs: parseAddressList(m.toAddrs), ccAddrs: parseAddressList(m.ccAddrs) })
        }
      />
    );
  return <Columns frame={frame} list={listColumn} reader={reader} />;
}

function OnlineFolder({ frame, folder }: { frame: EmailFrame; folder: EmailFolderDto }) {
  const { client } = frame;
  const accountUuid = frame.account?.uuid ?? null;
  const list = useOnlineList(client, accountUuid, folder.uuid);
  const archive = archiveTarget(frame.accountFolders, folder.id);
  const reply = useReply(frame);
  const selectedId = frame.selection?.kind === "online" ? frame.selection.id : null;

  const act = (key: string, kind: string, target: EmailFolderDto | null = null) => {
    if (!accountUuid) return Promise.reject(new Error("no account"));
    return client.onlineMessageAction(accountUuid, key, kind, target?.uuid ?? null);
  };
  const removeRow = (key: string) => {
    list.remove(key);
    if (selectedId === key) frame.select(null);
  };
  const move = (key: string, target: EmailFolderDto) => act(key, "move", target).then(() => removeRow(key), ignore);
  const star = (row: ListRow) => {
    const next = !row.isStarred;
    act(row.key, next ? "star" : "unstar").then(() => list.patch(row.key, { isStarred: next }), ignore);
  };
  const select = (row: ListRow) => {
    frame.select({ kind: "online", id: row.key });
    if (!row.isRead) act(row.key, "mark_read").then(() => list.patch(row.key, { isRead: true }), ignore);
  };

  const listColumn = (
    <>
      <ListHeader folder={folder} count={`${folder.totalCount}${MAIL_TEXT.onServer}`} />
      {list.error !== null && (
        <p role="alert" className="border-b px-4 py-2 text-sm text-destructive">
          {MAIL_TEXT.providerError + list.error}
        </p>
      )}
      <MessageList
        rows={list.rows}
        selectedKey={selectedId}
        emptyText={MAIL_TEXT.noMessagesOnline}
        loading={list.loading}
        hasMore={list.hasMore}
        canArchive={archive !== null}
        onSelect={select}
        onStar={star}
        onArchive={(row) => archive && void move(row.key, archive)}
        onDelete={(row) => void act(row.key, "trash").then(() => removeRow(row.key), ignore)}
        moveTargets={moveTargets(frame.accountFolders, folder.id)}
        onMove={(row, target) => void move(row.key, target)}
        onLoadMore={list.loadMore}
      />
    </>
  );
  const reader =
    selectedId === null || !accountUuid ? (
      <NothingSelected />
    ) : (
      <OnlineReader
        key={selectedId}
        client={client}
        accountUuid={accountUuid}
        providerId={selectedId}
        narrow={frame.narrow}
        onBack={() => frame.select(null)}
        onStarred={(isStarred) => list.patch(selectedId, { isStarred })}
        onReply={(kind: ReplyKind, m: OnlineMessage) => reply(kind, m)}
      />
    );
  return <Columns frame={frame} list={listColumn} reader={reader} />;
}

/** The current folder's list and reading columns (on narrow screens one of them). */
export function MailColumns({ frame }: { frame: EmailFrame }) {
  const folder = frame.folder!;
  const kind = listKind(folder);
  if (kind === "drafts") {
    const accountId = frame.account?.id ?? folder.accountId;
    return (
      <div className="flex h-full min-h-0 flex-col">
        <ListHeader folder={folder} count={null} />
        <DraftsList client={frame.client} accountId={accountId} onOpen={(draft) => frame.openCompose({ accountId: draft.accountId, draftId: draft.id, draft, prefill: null })} />
      </div>
    );
  }
  // a new folder starts a new list (page count, online page tokens, menu)
  return kind === "local" ? <LocalFolder key={folder.id} frame={frame} folder={folder} /> : <OnlineFolder key={folder.id} frame={frame} folder={folder} />;
}
