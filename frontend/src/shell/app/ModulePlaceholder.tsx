import { useCallback } from "react";
import { getClient } from "../../client/getClient";
import { useLiveList } from "../../client/liveQuery";
import { splitContainers, useVaultMembership, VaultSection } from "../../services/vaults";
import { moduleById } from "./registry";
import type { PaneContextValue } from "./paneContext";
import { ModulePage } from "./ModulePage";
import { FilterButton } from "../../services/tags/FilterButton";

/** Stands in for a module until it is built: its label and its pane. */
export function ModulePlaceholder({ pane }: { pane: PaneContextValue }) {
  const label = moduleById(pane.moduleId)?.label ?? pane.moduleId;
  return (
    <ModulePage
      sidebar={
        <>
          <p className="px-3 py-2 text-sm text-muted-foreground">{label}</p>
          {pane.moduleId === "todo" && <TodoVaults />}
        </>
      }
    >
      <div className="flex justify-end px-3 pt-2">
        <FilterButton />
      </div>
      <div className="flex h-full flex-col items-center justify-center gap-1 text-sm text-muted-foreground">
        <p className="text-base font-medium text-foreground">{label}</p>
        <p>
          Pane {pane.id}
          {pane.isActive ? " (active)" : ""}
        </p>
      </div>
    </ModulePage>
  );
}

/** The vault section of the todo sidebar, its lists drawn by name until the todo module has its own. */
function TodoVaults() {
  const client = getClient();
  const membership = useVaultMembership(client);
  const lists = useLiveList(client, useCallback(() => client.listLists(), [client]));
  // a stand-in shell may answer null where the native side lists
  const { vaulted } = splitContainers(Array.isArray(lists) ? lists : [], membership, "todo");
  return (
    <VaultSection
      moduleId="todo"
      vaults={membership.vaults}
      members={membership.members}
      containers={vaulted}
      renderContainer={(list) => <p className="truncate px-2 py-1 text-sm">{list.name}</p>}
      client={client}
    />
  );
}
