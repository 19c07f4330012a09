import { useState } from "react";
import type { CalyraClient } from "../client/client";
import { useAuth } from "../shell/auth/useAuth";
import { DeleteAccountDialog } from "./DeleteAccountDialog";
import { noteClass, Section } from "./parts";
import * as T from "./texts";

export function DangerZone({ client }: { client: CalyraClient }) {
  const { email, signOut } = useAuth();
  const [open, setOpen] = useState(false);
  return (
    <Section title={T.DANGER_ZONE}>
      <div className="flex items-center justify-between gap-3">
        <p className={noteClass}>{T.DANGER_TEXT}</p>
        <button
          type="button"
          className="shrink-0 rounded-md border border-destructive/50 px-3 py-1.5 text-sm text-destructive hover:bg-destructive/10 focus-visible:outline-2 focus-visible:outline-ring"
          onClick={() => setOpen(true)}
        >
          {T.DELETE_ACCOUNT}
        </button>
      </div>
      {open && (
        <DeleteAccountDialog email={email} client={client} onClose={() => setOpen(false)} onDeleted={() => void signOut()} />
      )}
    </Section>
  );
}
