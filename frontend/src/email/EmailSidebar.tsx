import { HardDriveDownload, PenSquare, Settings } from "lucide-react";
import type { EmailAccountDto, EmailFolderDto } from "../client/types";
import type { FoldersByAccount } from "./mailbox";
import { TEXT } from "./texts";

interface EmailSidebarProps {
  accounts: readonly EmailAccountDto[];
  folders: FoldersByAccount;
  /** The folder to highlight: the current one while mail is shown without compose. */
  highlightedUuid: string | null;
  settingsActive: boolean;
  canCompose: boolean;
  onCompose(): void;
  onSelectFolder(folder: EmailFolderDto): void;
  onSettings(): void;
}

/** Offline folders carry this mark in the sidebar and the settings table. */
export function OfflineMark() {
  return <HardDriveDownload role="img" aria-label={TEXT.storedOffline} className="size-3.5 shrink-0 text-muted-foreground" />;
}

function FolderButton({ folder, current, onSelect }: { folder: EmailFolderDto; current: boolean; onSelect(): void }) {
  return (
    <button
      type="button"
      aria-current={current ? "true" : undefined}
      className={`flex w-full items-center gap-2 rounded-md px-2 py-1 text-left text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring ${current ? "bg-accent font-medium" : ""}`}
      onClick={onSelect}
    >
      <span className="min-w-0 flex-1 truncate">{folder.name}</span>
      {folder.offlinePolicy === "offline" && <OfflineMark />}
      {folder.unreadCount > 0 && (
        <span className="rounded-full bg-primary/15 px-1.5 text-xs font-medium tabular-nums" aria-label={`${folder.unreadCount} unread`}>
          {folder.unreadCount}
        </span>
      )}
    </button>
  );
}

/** The rail's email sidebar: compose, each account with its folders, settings. */
export function EmailSidebar(props: EmailSidebarProps) {
  const { accounts, folders, highlightedUuid } = props;
  return (
    <div className="flex h-full flex-col gap-2 px-2">
      <button
        type="button"
        disabled={!props.canCompose}
        className="flex items-center justify-center gap-2 rounded-md bg-primary px-3 py-1.5 text-sm font-medium text-primary-foreground hover:bg-primary/90 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-ring disabled:cursor-not-allowed disabled:opacity-50"
        onClick={props.onCompose}
      >
        <PenSquare className="size-4" />
        {TEXT.compose}
      </button>
      <div className="min-h-0 flex-1 space-y-3 overflow-y-auto">
        {accounts.length === 0 && <p className="px-2 text-sm text-muted-foreground">{TEXT.noMailbox}</p>}
        {accounts.map((account) => (
          <section key={account.id} aria-label={account.emailAddress}>
            <h2 className="flex items-center gap-1.5 px-2 pb-1 text-xs font-semibold text-muted-foreground" title={account.emailAddress}>
              <span className="min-w-0 truncate">{account.emailAddress}</span>
              {account.status !== "connected" && (
                <span
                  role="img"
                  aria-label={TEXT.needsReconnecting}
                  title={TEXT.needsReconnecting}
                  className="size-2 shrink-0 rounded-full bg-red-500"
                />
              )}
            </h2>
            <ul>
              {(folders.get(account.id) ?? []).map((folder) => (
                <li key={folder.id}>
                  <FolderButton folder={folder} current={folder.uuid === highlightedUuid} onSelect={() => props.onSelectFolder(folder)} />
                </li>
              ))}
            </ul>
          </section>
        ))}
      </div>
      <button
        type="button"
        aria-current={props.settingsActive ? "page" : undefined}
        className={`flex items-center gap-2 rounded-md px-2 py-1.5 text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring ${props.settingsActive ? "bg-accent font-medium" : ""}`}
        onClick={props.onSettings}
      >
        <Settings className="size-4" />
        {TEXT.settings}
      </button>
    </div>
  );
}
