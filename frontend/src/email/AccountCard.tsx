import type { CalyraClient } from "../client/client";
import type { EmailAccountDto, EmailFolderDto } from "../client/types";
import { confirmBox, startConnection } from "./asks";
import { KeepField } from "./KeepField";
import { providerLabel } from "./mailbox";
import { OfflineMark } from "./EmailSidebar";
import { disconnectQuestion, keepOfflineLabel, onlineOnlyQuestion, TEXT } from "./texts";

const ignore = () => {};

function FolderRow({ client, folder }: { client: CalyraClient; folder: EmailFolderDto }) {
  const offline = folder.offlinePolicy === "offline";
  const toggle = async () => {
    if (offline) {
      if (!(await confirmBox(onlineOnlyQuestion(folder.name)))) return;
      client.setEmailFolderOfflinePolicy(folder.id, "online", folder.offlineLimit).catch(ignore);
    } else {
      client.setEmailFolderOfflinePolicy(folder.id, "offline", folder.offlineLimit).catch(ignore);
    }
  };
  return (
    <tr className="h-10 border-t">
      <td className="py-1.5 pr-3">
        <span className="flex items-center gap-1.5">
          <span className="truncate">{folder.name}</span>
          {offline && <OfflineMark />}
        </span>
      </td>
      <td className="py-1.5 pr-3 text-muted-foreground">{folder.kind}</td>
      <td className="py-1.5 pr-3 tabular-nums">{folder.totalCount}</td>
      <td className="py-1.5 pr-3">
        <input
          type="checkbox"
          aria-label={keepOfflineLabel(folder.name)}
          checked={offline}
          className="size-4 accent-primary"
          onChange={() => void toggle()}
        />
      </td>
      <td className="py-1.5">
        {offline ? (
          <KeepField
            name={folder.name}
            stored={folder.offlineLimit}
            onCommit={(limit) => client.setEmailFolderOfflinePolicy(folder.id, folder.offlinePolicy, limit).catch(ignore)}
          />
        ) : (
          <span className="text-muted-foreground">{TEXT.onlineOnlyDash}</span>
        )}
      </td>
    </tr>
  );
}

/** One connected account in the email settings: its state, its actions and its folders. */
export function AccountCard({ client, account, folders }: { client: CalyraClient; account: EmailAccountDto; folders: readonly EmailFolderDto[] }) {
  const connected = account.status === "connected";
  const disconnect = async () => {
    if (!(await confirmBox(disconnectQuestion(account.emailAddress)))) return;
    client.disconnectMailAccount(account.uuid).catch(ignore);
  };
  return (
    <article aria-label={account.emailAddress} className="rounded-lg border bg-card p-4 text-card-foreground">
      <header className="flex flex-wrap items-center gap-x-3 gap-y-2">
        <div className="min-w-0 flex-1">
          <p className="truncate font-medium" title={account.emailAddress}>
            {account.emailAddress}
          </p>
          <p className="text-sm text-muted-foreground">{providerLabel(account.provider)}</p>
        </div>
        <span
          className={`rounded-full px-2 py-0.5 text-xs font-medium ${connected ? "bg-green-500/15 text-green-700 dark:text-green-400" : "bg-amber-500/15 text-amber-700 dark:text-amber-400"}`}
        >
          {connected ? TEXT.connected : TEXT.needsAttention}
        </span>
        {!connected && (
          <button
            type="button"
            className="rounded-md border px-3 py-1 text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
            onClick={() => void startConnection(client, account.provider)}
          >
            {TEXT.reconnect}
          </button>
        )}
        <button
          type="button"
          className="rounded-md border border-destructive/40 px-3 py-1 text-sm text-destructive hover:bg-destructive/10 focus-visible:outline-2 focus-visible:outline-ring"
          onClick={() => void disconnect()}
        >
          {TEXT.disconnect}
        </button>
      </header>
      {folders.length === 0 ? (
        <p className="mt-3 text-sm text-muted-foreground">{TEXT.noProviderFolders}</p>
      ) : (
        <div className="mt-3 overflow-x-auto">
          <table className="w-full min-w-[30rem] table-fixed text-left text-sm">
            <colgroup>
              <col />
              <col className="w-24" />
              <col className="w-24" />
              <col className="w-20" />
              <col className="w-28" />
            </colgroup>
            <thead className="text-xs text-muted-foreground">
              <tr>
                <th className="py-1 pr-3 font-medium">{TEXT.columnFolder}</th>
                <th className="py-1 pr-3 font-medium">{TEXT.columnKind}</th>
                <th className="py-1 pr-3 font-medium">{TEXT.columnMessages}</th>
                <th className="py-1 pr-3 font-medium">{TEXT.columnOffline}</th>
                <th className="py-1 font-medium">{TEXT.columnKeep}</th>
              </tr>
            </thead>
            <tbody>
              {folders.map((folder) => (
                <FolderRow key={folder.id} client={client} folder={folder} />
              ))}
            </tbody>
          </table>
        </div>
      )}
    </article>
  );
}
