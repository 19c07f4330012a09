import { Plus } from "lucide-react";
import { useCallback, useState } from "react";
import type { CalyraClient } from "../client/client";
import { errorText } from "../client/errorText";
import { useLiveValue } from "../client/liveQuery";
import type { VaultDto } from "../client/types";
import { EMPTY_MEMBERSHIP, NewVaultDialog, useVaultMembershipLoad } from "../services/vaults";
import { appsWith, securableContainers, unvaulted, type SecurableContainer } from "./logic";
import { ErrorLine, noteClass, Section, smallButtonClass } from "./parts";
import * as T from "./texts";
import { VaultCard, type VaultActions } from "./VaultCard";

async function loadContainers(client: CalyraClient): Promise<SecurableContainer[]> {
  const [pages, lists, readingLists, calendars, projects] = await Promise.all([
    client.listNotePages(),
    client.listLists(),
    client.listReadingLists(),
    client.listCalendars(),
    client.listProjects(),
  ]);
  return securableContainers({ pages, lists, readingLists, calendars, projects });
}

const NO_MEMBERS: ReadonlySet<string> = new Set();

export function VaultsSection({ client }: { client: CalyraClient }) {
  const [load, retry] = useVaultMembershipLoad(client);
  const membership = load.state === "ready" ? load.membership : EMPTY_MEMBERSHIP;
  const containers = useLiveValue(client, loadContainers, [] as SecurableContainer[]);
  const [error, setError] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const offered = unvaulted(containers, membership);

  const run = useCallback(async (action: () => Promise<unknown>) => {
    setError(null);
    try {
      await action();
      return true;
    } catch (failure) {
      setError(errorText(failure));
      return false;
    }
  }, []);
  // The vault first learns the container's module: were it secured first and
  // this step then failed, the container would leave its module's lists
  // without showing in the module's vault section.
  const secure = (vault: VaultDto, c: SecurableContainer) =>
    void run(async () => {
      const apps = appsWith(vault.apps, c.app);
      if (apps) await client.updateVaultSettings(vault.uuid, { name: null, autoRelockSecs: null, apps });
      await client.secureContainer(vault.uuid, c.type, c.uuid);
    });
  const actions: VaultActions = { run, secure };

  return (
    <Section
      title={T.VAULTS}
      action={
        <button type="button" className={smallButtonClass} onClick={() => setCreating(true)}>
          <Plus aria-hidden className="size-4" />
          {T.NEW_VAULT}
        </button>
      }
    >
      <p className={noteClass}>{T.VAULTS_NOTE}</p>
      <ErrorLine text={error} />
      {load.state === "loading" ? (
        <p className={noteClass}>{T.LOADING}</p>
      ) : load.state === "failed" ? (
        <div className="flex items-center gap-3">
          <ErrorLine text={errorText(load.error)} />
          <button type="button" className={smallButtonClass} onClick={retry}>
            {T.TRY_AGAIN}
          </button>
        </div>
      ) : membership.vaults.length === 0 ? (
        <p className={noteClass}>{T.NO_VAULTS}</p>
      ) : (
        <ul className="space-y-3">
          {membership.vaults.map((v) => (
            <VaultCard
              key={v.uuid}
              vault={v}
              memberUuids={membership.members.get(v.uuid) ?? NO_MEMBERS}
              containers={containers}
              offered={offered}
              client={client}
              actions={actions}
            />
          ))}
        </ul>
      )}
      {creating && (
        <NewVaultDialog moduleId="notes" client={client} onCreated={() => setCreating(false)} onClose={() => setCreating(false)} />
      )}
    </Section>
  );
}
