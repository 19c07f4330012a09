import { Mail } from "lucide-react";
import { useCallback, useMemo, useState } from "react";
import { getClient } from "../client/getClient";
import { readLocal, writeLocal } from "../services/storage";
import { ModulePage } from "../shell/kit/ModulePage";
import { paneKey, type PaneContextValue } from "../shell/kit/paneContext";
import { useShell } from "../shell/kit/shellContext";
import { useIntent } from "../shell/kit/useIntent";
import { ComposeScreen } from "./ComposeScreen";
import { EmailSettings } from "./EmailSettings";
import { EmailSidebar } from "./EmailSidebar";
import type { ComposeState, EmailFrame, Selection } from "./frame";
import { MailColumns } from "./MailColumns";
import { currentFolder, type Banner } from "./mailbox";
import { ACTIVE_FOLDER_KEY, OPEN_MESSAGE_INTENT, TEXT } from "./texts";
import { useBanner } from "./useBanner";
import { useMailbox } from "./useMailbox";
import { useProviderReturn } from "./useProviderReturn";

function BannerLine({ banner }: { banner: Banner }) {
  const tone =
    banner.kind === "success"
      ? "border-green-500/40 bg-green-500/10 text-green-800 dark:text-green-300"
      : "border-destructive/40 bg-destructive/10 text-destructive";
  return (
    <div role={banner.kind === "error" ? "alert" : "status"} className={`border-b px-4 py-2 text-sm ${tone}`}>
      {banner.text}
    </div>
  );
}

function Centered({ children }: { children: React.ReactNode }) {
  return <div className="flex h-full flex-col items-center justify-center gap-3 p-6 text-center text-sm text-muted-foreground">{children}</div>;
}

/** The email module in one pane: its sidebar, banner and the screen its state picks. */
export function EmailModule({ pane }: { pane: PaneContextValue }) {
  const client = getClient();
  const shell = useShell();
  const storageKey = paneKey(ACTIVE_FOLDER_KEY, pane.index);
  const [storedUuid, setStoredUuid] = useState(() => readLocal(storageKey));
  const [view, setView] = useState<"mail" | "settings">("mail");
  const [compose, setCompose] = useState<ComposeState | null>(null);
  // each opening is a fresh compose screen, even for the same draft or a second new message
  const [composeSerial, setComposeSerial] = useState(0);
  const [selection, setSelection] = useState<Selection>(null);
  const { banner, showBanner } = useBanner();
  const { accounts, folders } = useMailbox(client);
  const choice = useMemo(() => currentFolder(accounts, folders, storedUuid), [accounts, folders, storedUuid]);
  useProviderReturn(client, pane.isActive, showBanner);

  const closeDrawer = shell.closeDrawer;
  const selectFolder = useCallback(
    (uuid: string) => {
      writeLocal(storageKey, uuid);
      setStoredUuid(uuid);
      setSelection(null);
      setCompose(null);
      setView("mail");
      closeDrawer();
    },
    [storageKey, closeDrawer],
  );
  // a search hit opens its message here: its folder becomes current
  useIntent([OPEN_MESSAGE_INTENT], (intent) => {
    const { folderUuid, messageId } = intent;
    if (typeof folderUuid !== "string" || typeof messageId !== "number") return;
    selectFolder(folderUuid);
    setSelection({ kind: "local", id: messageId });
  });

  const openSettings = () => {
    setView("settings");
    closeDrawer();
  };

  const frame: EmailFrame = {
    client,
    account: choice.account,
    folder: choice.folder,
    accountFolders: choice.accountFolders,
    emailAddress: choice.account?.emailAddress ?? null,
    narrow: shell.narrow,
    selection,
    select: setSelection,
    openCompose: (state) => {
      setCompose(state);
      setComposeSerial((n) => n + 1);
      setView("mail");
      closeDrawer();
    },
    closeCompose: () => setCompose(null),
    selectFolder,
  };

  const sidebar = (
    <EmailSidebar
      accounts={accounts}
      folders={folders}
      highlightedUuid={view === "mail" && !compose ? (choice.folder?.uuid ?? null) : null}
      settingsActive={view === "settings"}
      canCompose={choice.account !== null}
      onCompose={() => choice.account && frame.openCompose({ accountId: choice.account.id, draftId: null, prefill: null, draft: null })}
      onSelectFolder={(folder) => selectFolder(folder.uuid)}
      onSettings={openSettings}
    />
  );

  let screen;
  if (view === "settings") screen = <EmailSettings client={client} accounts={accounts} folders={folders} onBack={() => setView("mail")} />;
  else if (compose) screen = <ComposeScreen key={composeSerial} frame={frame} compose={compose} />;
  else if (accounts.length === 0)
    screen = (
      <Centered>
        <Mail aria-hidden className="size-10" />
        <p>{TEXT.emptyAccounts}</p>
        <button
          type="button"
          className="rounded-md bg-primary px-3 py-1.5 text-sm font-medium text-primary-foreground hover:bg-primary/90 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-ring"
          onClick={() => setView("settings")}
        >
          {TEXT.openSettings}
        </button>
      </Centered>
    );
  else if (!choice.folder)
    screen = (
      <Centered>
        <p>{TEXT.noFolders}</p>
      </Centered>
    );
  else screen = <MailColumns frame={frame} />;

  return (
    <ModulePage sidebar={sidebar}>
      <div className="flex h-full min-h-0 flex-col">
        {banner && <BannerLine banner={banner} />}
        <div className="min-h-0 flex-1 overflow-auto">{screen}</div>
      </div>
    </ModulePage>
  );
}
