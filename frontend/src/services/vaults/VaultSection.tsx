import { ChevronDown, ChevronRight } from "lucide-react";
import { useState, type ReactNode } from "react";
import type { CalyraClient } from "../../client/client";
import { getClient } from "../../client/getClient";
import type { VaultDto } from "../../client/types";
import { readLocal, writeLocal } from "../storage";
import type { VaultMembership } from "./membership";
import { vaultsOfModule } from "./membership";
import * as T from "./texts";
import { UnlockVaultDialog } from "./UnlockVaultDialog";
import { VaultRow } from "./VaultRow";

export interface VaultSectionProps<C extends { uuid: string }> {
  moduleId: string;
  vaults: readonly VaultDto[];
  members: VaultMembership["members"];
  /** The module's vaulted containers, in the module's own order. */
  containers: readonly C[];
  /** Draws one container as the module's sidebar entry. */
  renderContainer: (container: C) => ReactNode;
  /** The containers the view filter lets through; none means all. */
  visible?: ReadonlySet<string>;
  client?: CalyraClient;
}

/**
 * The "Vaults" part of a module's sidebar: one row per vault shown in the
 * module, the open ones with the module's containers in them. Drawn only
 * when some vault names the module.
 */
export function VaultSection<C extends { uuid: string }>({
  moduleId,
  vaults,
  members,
  containers,
  renderContainer,
  visible,
  client = getClient(),
}: VaultSectionProps<C>) {
  const key = T.sectionExpandedKey(moduleId);
  const [expanded, setExpanded] = useState(() => readLocal(key) !== "0");
  const [collapsedVaults, setCollapsedVaults] = useState<ReadonlySet<string>>(() => new Set());
  const [unlocking, setUnlocking] = useState<VaultDto | null>(null);
  const shown = vaultsOfModule(vaults, moduleId);
  if (shown.length === 0) return null;

  const toggleSection = () => {
    const next = !expanded;
    setExpanded(next);
    writeLocal(key, next ? "1" : "0");
  };
  const toggleVault = (uuid: string) =>
    setCollapsedVaults((s) => {
      const next = new Set(s);
      if (!next.delete(uuid)) next.add(uuid);
      return next;
    });

  const Chevron = expanded ? ChevronDown : ChevronRight;
  return (
    <section aria-label={T.VAULTS_HEADING} className="mt-2 px-2">
      <button
        type="button"
        aria-expanded={expanded}
        className="flex w-full items-center gap-1 rounded-md px-2 py-1 text-xs font-semibold uppercase tracking-wide text-muted-foreground hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
        onClick={toggleSection}
      >
        <Chevron aria-hidden className="size-3.5" />
        {T.VAULTS_HEADING}
      </button>
      {expanded && (
        <ul className="mt-1 space-y-0.5">
          {shown.map((vault) => {
            const own = members.get(vault.uuid);
            const inVault = containers.filter((c) => own?.has(c.uuid));
            const kept = visible ? inVault.filter((c) => visible.has(c.uuid)) : inVault;
            const open = !vault.locked && !collapsedVaults.has(vault.uuid);
            return (
              <li key={vault.uuid}>
                <VaultRow
                  vault={vault}
                  open={open}
                  onUnlock={() => setUnlocking(vault)}
                  onToggle={() => toggleVault(vault.uuid)}
                  onLock={() => void client.relockVault(vault.uuid).catch(() => {})}
                />
                {open && (
                  <div className="ml-4 border-l pl-1">
                    {kept.length > 0 ? (
                      kept.map((c) => <div key={c.uuid}>{renderContainer(c)}</div>)
                    ) : (
                      <p className="px-2 py-1 text-xs text-muted-foreground">
                        {inVault.length > 0 ? T.NO_MATCHES : T.NOTHING_SECURED}
                      </p>
                    )}
                  </div>
                )}
              </li>
            );
          })}
        </ul>
      )}
      {unlocking && (
        <UnlockVaultDialog
          uuid={unlocking.uuid}
          name={unlocking.name}
          client={client}
          onUnlocked={() => setUnlocking(null)}
          onClose={() => setUnlocking(null)}
        />
      )}
    </section>
  );
}
