import { ArrowLeft } from "lucide-react";
import { useEffect, useState } from "react";
import type { CalyraClient } from "../client/client";
import type { EmailAccountDto, MailStatus } from "../client/types";
import { AccountCard } from "./AccountCard";
import { startConnection } from "./asks";
import { providerLabel, type FoldersByAccount } from "./mailbox";
import { TEXT } from "./texts";

/** The server's mail status, asked for each time the screen opens; a failure counts as not configured. */
function useMailStatus(client: CalyraClient): MailStatus | "checking" | null {
  const [status, setStatus] = useState<MailStatus | "checking" | null>("checking");
  useEffect(() => {
    let active = true;
    client.mailStatus().then(
      (answer) => active && setStatus(answer),
      () => active && setStatus(null),
    );
    return () => {
      active = false;
    };
  }, [client]);
  return status;
}

function ConnectSection({ client }: { client: CalyraClient }) {
  const status = useMailStatus(client);
  let body;
  if (status === "checking") body = <p className="text-sm text-muted-foreground">{TEXT.checkingServer}</p>;
  else if (status?.enabled === true && Array.isArray(status.providers))
    body = (
      <div className="flex flex-wrap gap-2">
        {status.providers.map((provider) => (
          <button
            key={provider}
            type="button"
            className="rounded-md bg-primary px-3 py-1.5 text-sm font-medium text-primary-foreground hover:bg-primary/90 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-ring"
            onClick={() => void startConnection(client, provider)}
          >
            {TEXT.connect + providerLabel(provider)}
          </button>
        ))}
      </div>
    );
  else body = <p className="text-sm text-muted-foreground">{TEXT.notConfigured}</p>;
  return (
    <section aria-labelledby="email-connect-heading" className="space-y-2">
      <h3 id="email-connect-heading" className="text-sm font-semibold">
        {TEXT.connectSection}
      </h3>
      {body}
    </section>
  );
}

/** The email settings screen: connect buttons and one card per account. */
export function EmailSettings(props: {
  client: CalyraClient;
  accounts: readonly EmailAccountDto[];
  folders: FoldersByAccount;
  onBack(): void;
}) {
  return (
    <div className="mx-auto w-full max-w-3xl space-y-5 p-4 sm:p-6">
      <div className="space-y-2">
        <button
          type="button"
          className="flex items-center gap-1.5 rounded-md px-2 py-1 text-sm text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring"
          onClick={props.onBack}
        >
          <ArrowLeft className="size-4" />
          {TEXT.backToMail}
        </button>
        <h2 className="text-lg font-semibold">{TEXT.settingsHeading}</h2>
      </div>
      <ConnectSection client={props.client} />
      {props.accounts.map((account) => (
        <AccountCard key={account.id} client={props.client} account={account} folders={props.folders.get(account.id) ?? []} />
      ))}
    </div>
  );
}
