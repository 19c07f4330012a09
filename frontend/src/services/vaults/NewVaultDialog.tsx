import { useRef, useState, type FormEvent } from "react";
import type { CalyraClient } from "../../client/client";
import { errorText } from "../../client/errorText";
import { getClient } from "../../client/getClient";
import { DialogButtons, DialogError, DialogField } from "./DialogParts";
import { checkNewVault } from "./newVault";
import { RecoveryCodeStep } from "./RecoveryCodeStep";
import * as T from "./texts";
import { VaultDialog } from "./VaultDialog";

/**
 * Creates a vault shown in the given module and then shows its recovery
 * code once. `onCreated` receives the new vault's uuid when the user has
 * confirmed saving the code.
 */
export function NewVaultDialog({
  moduleId,
  onCreated,
  onClose,
  client = getClient(),
}: {
  moduleId: string;
  onCreated: (uuid: string) => void;
  onClose: () => void;
  client?: CalyraClient;
}) {
  const [name, setName] = useState("");
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // the code lives only in this step's state and goes with the dialog
  const [created, setCreated] = useState<{ uuid: string; recoveryCode: string } | null>(null);
  const nameField = useRef<HTMLInputElement>(null);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (busy) return;
    const check = checkNewVault(name, password, confirm);
    if (!check.ok) {
      setError(check.error);
      return;
    }
    setError(null);
    setBusy(true);
    try {
      setCreated(await client.createVault(check.name, password, [moduleId]));
    } catch (failure) {
      setError(errorText(failure));
    }
    setBusy(false);
  };

  if (created) {
    return <RecoveryCodeStep code={created.recoveryCode} onDone={() => onCreated(created.uuid)} />;
  }

  // While the create call runs the dialog stays: closing it then would lose
  // the recovery code of a vault that is being made.
  return (
    <VaultDialog
      label={T.NEW_VAULT}
      heading={T.NEW_VAULT_HEADING}
      description={T.NEW_VAULT_TEXT}
      initialFocus={nameField}
      dismissable={!busy}
      onClose={onClose}
    >
      <p className="text-sm text-muted-foreground">{T.NEW_VAULT_HISTORY_NOTE}</p>
      <form onSubmit={submit} className="space-y-3">
        <DialogField ref={nameField} label={T.NAME_FIELD} value={name} onChange={(e) => setName(e.target.value)} />
        <DialogField
          type="password"
          label={T.NEW_PASSWORD_FIELD}
          autoComplete="new-password"
          value={password}
          onChange={(e) => setPassword(e.target.value)}
        />
        <DialogField
          type="password"
          label={T.CONFIRM_FIELD}
          autoComplete="new-password"
          value={confirm}
          onChange={(e) => setConfirm(e.target.value)}
        />
        <DialogError text={error} />
        <DialogButtons
          submit={busy ? T.CREATING : T.CREATE_VAULT}
          submitDisabled={!password || busy}
          cancelDisabled={busy}
          onCancel={onClose}
        />
      </form>
    </VaultDialog>
  );
}
