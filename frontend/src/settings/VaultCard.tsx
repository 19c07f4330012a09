import { Lock, LockOpen, Trash2 } from "lucide-react";
import { useEffect, useState } from "react";
import type { VaultDto } from "../client/types";
import { ConfirmDialog } from "../services/dialogs";
import { UnlockVaultDialog } from "../services/vaults";
import type { CalyraClient } from "../client/client";
import type { SecurableContainer } from "./logic";
import { fieldClass, smallButtonClass } from "./parts";
import { ChangePasswordForm } from "./ChangePasswordForm";
import { SecuredItems } from "./SecuredItems";
import * as T from "./texts";

export interface VaultActions {
  /** Runs one action: clears the section's error and shows the failure; true when it went through. */
  run: (action: () => Promise<unknown>) => Promise<boolean>;
  secure: (vault: VaultDto, container: SecurableContainer) => void;
}

export function VaultCard({
  vault,
  memberUuids,
  containers,
  offered,
  client,
  actions,
}: {
  vault: VaultDto;
  memberUuids: ReadonlySet<string>;
  containers: readonly SecurableContainer[];
  offered: readonly SecurableContainer[];
  client: CalyraClient;
  actions: VaultActions;
}) {
  const [name, setName] = useState(vault.name);
  const [unlocking, setUnlocking] = useState(false);
  const [deleting, setDeleting] = useState(false);
  // the field follows the stored name; between changes it keeps what was typed
  useEffect(() => setName(vault.name), [vault.name]);
  const { run } = actions;

  const rename = () => {
    const trimmed = name.trim();
    if (trimmed === "" || trimmed === vault.name) return;
    void run(() => client.updateVaultSettings(vault.uuid, { name: trimmed, autoRelockSecs: null, apps: null }));
  };
  const Icon = vault.locked ? Lock : LockOpen;
  const known = T.AUTO_LOCK_CHOICES.some((c) => c.secs === vault.autoRelockSecs);

  return (
    <li className="space-y-3 rounded-lg border p-3">
      <div className="flex items-center gap-2">
        <Icon aria-hidden className={`size-4 shrink-0 ${vault.locked ? "text-amber-500" : "text-green-600"}`} />
        <input
          aria-label={T.VAULT_NAME}
          value={name}
          onChange={(e) => setName(e.target.value)}
          onBlur={rename}
          onKeyDown={(e) => e.key === "Enter" && e.currentTarget.blur()}
          className={`${fieldClass} min-w-0 flex-1 font-medium`}
        />
        {vault.locked ? (
          <button type="button" className={smallButtonClass} onClick={() => setUnlocking(true)}>
            {T.UNLOCK}
          </button>
        ) : (
          <button type="button" className={smallButtonClass} onClick={() => void run(() => client.relockVault(vault.uuid))}>
            {T.LOCK_NOW}
          </button>
        )}
        <button
          type="button"
          aria-label={T.deleteVaultLabel(vault.name)}
          title={T.deleteVaultLabel(vault.name)}
          className="rounded-md p-1.5 text-muted-foreground hover:bg-accent hover:text-destructive focus-visible:outline-2 focus-visible:outline-ring"
          onClick={() => setDeleting(true)}
        >
          <Trash2 aria-hidden className="size-4" />
        </button>
      </div>
      <div className="flex flex-wrap items-start justify-between gap-2">
        <label className="flex flex-wrap items-center gap-2 text-sm">
          <span>{T.AUTO_LOCK_AFTER}</span>
          <select
            aria-label={T.AUTO_LOCK_FIELD}
            value={vault.autoRelockSecs}
            onChange={(e) =>
              void run(() => client.updateVaultSettings(vault.uuid, { name: null, autoRelockSecs: Number(e.target.value), apps: null }))
            }
            className={fieldClass}
          >
            {!known && <option value={vault.autoRelockSecs}>{`${vault.autoRelockSecs} s`}</option>}
            {T.AUTO_LOCK_CHOICES.map((c) => (
              <option key={c.secs} value={c.secs}>
                {c.label}
              </option>
            ))}
          </select>
        </label>
        <ChangePasswordForm change={(current, next) => run(() => client.changeVaultPassword(vault.uuid, current, next))} />
      </div>
      <SecuredItems
        vault={vault}
        memberUuids={memberUuids}
        containers={containers}
        offered={offered}
        onSecure={(c) => actions.secure(vault, c)}
        onRemove={(c) => void run(() => client.unsecureContainer(vault.uuid, c.type, c.uuid))}
      />
      {unlocking && (
        <UnlockVaultDialog
          uuid={vault.uuid}
          name={vault.name}
          client={client}
          onUnlocked={() => setUnlocking(false)}
          onClose={() => setUnlocking(false)}
        />
      )}
      <ConfirmDialog
        open={deleting}
        title={T.deleteVaultTitle(vault.name)}
        message={vault.locked ? T.DELETE_LOCKED_TEXT : T.DELETE_UNLOCKED_TEXT}
        confirmLabel={T.DELETE_FOREVER}
        cancelLabel={T.CANCEL}
        onCancel={() => setDeleting(false)}
        onConfirm={() => {
          setDeleting(false);
          void run(() => client.deleteVault(vault.uuid));
        }}
      />
    </li>
  );
}
