import * as AlertDialog from "@radix-ui/react-alert-dialog";
import { TriangleAlert } from "lucide-react";
import { useRef, useState, type FormEvent } from "react";
import type { CalyraClient } from "../client/client";
import { errorText } from "../client/errorText";
import { canDeleteAccount, deleteFailureText, deletePhrase } from "./logic";
import { ErrorLine, fieldClass, smallButtonClass } from "./parts";
import * as T from "./texts";

/**
 * Deletes the account after the address (or the fixed phrase) and the
 * password are typed. A refusal keeps the dialog open for another try; a
 * deletion that went through signs out.
 */
export function DeleteAccountDialog({
  email,
  client,
  onDeleted,
  onClose,
}: {
  email: string;
  client: CalyraClient;
  onDeleted: () => void;
  onClose: () => void;
}) {
  const phrase = deletePhrase(email);
  const [typed, setTyped] = useState("");
  const [password, setPassword] = useState("");
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const cancelRef = useRef<HTMLButtonElement>(null);
  const pressedBackdrop = useRef(false);
  const enabled = canDeleteAccount(typed, phrase, password, running);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!enabled) return;
    setRunning(true);
    setError(null);
    try {
      await client.deleteAccount(password);
    } catch (failure) {
      setError(deleteFailureText(errorText(failure)));
      setRunning(false);
      return;
    }
    onDeleted();
  };

  return (
    <AlertDialog.Root open onOpenChange={(open) => !open && onClose()}>
      <AlertDialog.Portal>
        <AlertDialog.Overlay
          className="fixed inset-0 z-50 flex items-center justify-center overflow-y-auto bg-black/50 p-4"
          onMouseDown={(e) => {
            pressedBackdrop.current = e.target === e.currentTarget;
          }}
          onMouseUp={(e) => {
            const started = pressedBackdrop.current;
            pressedBackdrop.current = false;
            if (started && e.target === e.currentTarget) onClose();
          }}
        >
          <AlertDialog.Content
            aria-label={T.DELETE_TITLE}
            className="w-full max-w-md space-y-3 rounded-xl border bg-popover p-5 text-popover-foreground shadow-lg"
            onOpenAutoFocus={(e) => {
              e.preventDefault();
              cancelRef.current?.focus();
            }}
          >
            <AlertDialog.Title className="flex items-center gap-2 text-lg font-semibold">
              <TriangleAlert aria-hidden className="size-5 shrink-0 text-destructive" />
              {T.DELETE_TITLE}
            </AlertDialog.Title>
            <AlertDialog.Description asChild>
              <div className="space-y-2 text-sm">
                <p>
                  {T.ERASE_BEFORE}
                  <strong className="text-destructive">{T.ERASE_WORDS}</strong>
                  {T.ERASE_AFTER}
                </p>
                <p>{T.OTHER_DEVICES}</p>
                <p className="text-destructive">{T.CANNOT_UNDO}</p>
              </div>
            </AlertDialog.Description>
            <form onSubmit={submit} className="space-y-2">
              <label className="block space-y-1 text-sm">
                <span className="break-words">{T.confirmField(phrase)}</span>
                <input
                  value={typed}
                  onChange={(e) => setTyped(e.target.value)}
                  autoComplete="off"
                  className={`${fieldClass} w-full`}
                />
              </label>
              <label className="block space-y-1 text-sm">
                <span>{T.YOUR_PASSWORD}</span>
                <input
                  type="password"
                  value={password}
                  onChange={(e) => setPassword(e.target.value)}
                  autoComplete="current-password"
                  className={`${fieldClass} w-full`}
                />
              </label>
              <ErrorLine text={error} />
              <div className="flex justify-end gap-2 pt-1">
                <AlertDialog.Cancel asChild>
                  <button ref={cancelRef} type="button" className={smallButtonClass}>
                    {T.CANCEL}
                  </button>
                </AlertDialog.Cancel>
                <button
                  type="submit"
                  disabled={!enabled}
                  className="rounded-md bg-destructive px-3 py-1.5 text-sm font-medium text-white focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-ring disabled:opacity-50"
                >
                  {running ? T.DELETING : T.DELETE_FOREVER}
                </button>
              </div>
            </form>
          </AlertDialog.Content>
        </AlertDialog.Overlay>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
