import { useEffect, useRef, useState, type FormEvent } from "react";
import type { CalyraClient } from "../../client/client";
import { getClient } from "../../client/getClient";
import { DialogButtons, DialogError, DialogField } from "./DialogParts";
import * as T from "./texts";
import { unlockErrorText, type UnlockMode } from "./unlock";
import { VaultDialog } from "./VaultDialog";

const MODE_TEXTS: Record<UnlockMode, { text: string; field: string; switchTo: string }> = {
  password: { text: T.UNLOCK_PASSWORD_TEXT, field: T.PASSWORD_FIELD, switchTo: T.USE_RECOVERY },
  recovery: { text: T.UNLOCK_RECOVERY_TEXT, field: T.RECOVERY_FIELD, switchTo: T.USE_PASSWORD },
};

/**
 * Unlocks one vault with its password or, after a switch, its recovery
 * code. `onUnlocked` runs after a successful unlock; closing is the caller's.
 */
export function UnlockVaultDialog({
  uuid,
  name,
  onUnlocked,
  onClose,
  client = getClient(),
}: {
  uuid: string;
  name: string;
  onUnlocked: () => void;
  onClose: () => void;
  client?: CalyraClient;
}) {
  const [mode, setMode] = useState<UnlockMode>("password");
  const [secret, setSecret] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const switched = useRef(false);
  const texts = MODE_TEXTS[mode];
  const shown = T.vaultDisplayName(name);

  useEffect(() => {
    if (switched.current) field.current?.focus();
  }, [mode]);

  const switchMode = () => {
    switched.current = true;
    setMode((m) => (m === "password" ? "recovery" : "password"));
    setSecret("");
    setError(null);
  };

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!secret || busy) return;
    setError(null);
    setBusy(true);
    try {
      await (mode === "recovery" ? client.unlockVaultWithRecovery(uuid, secret) : client.unlockVault(uuid, secret));
      setBusy(false);
      onUnlocked();
    } catch (failure) {
      setError(unlockErrorText(mode, failure));
      setBusy(false);
    }
  };

  return (
    <VaultDialog
      label={T.unlockDialogName(shown)}
      heading={T.unlockHeading(shown)}
      description={texts.text}
      initialFocus={field}
      onClose={onClose}
    >
      <form onSubmit={submit} className="space-y-3" autoComplete="off">
        <DialogField
          ref={field}
          key={mode}
          type={mode === "password" ? "password" : "text"}
          label={texts.field}
          value={secret}
          onChange={(e) => setSecret(e.target.value)}
          autoComplete="off"
          autoCorrect="off"
          autoCapitalize="off"
          spellCheck={false}
          className={mode === "recovery" ? "font-mono" : ""}
        />
        <DialogError text={error} />
        <button type="button" className="text-sm text-muted-foreground underline-offset-2 hover:underline" onClick={switchMode}>
          {texts.switchTo}
        </button>
        <DialogButtons submit={busy ? T.UNLOCKING : T.UNLOCK} submitDisabled={!secret || busy} onCancel={onClose} />
      </form>
    </VaultDialog>
  );
}
