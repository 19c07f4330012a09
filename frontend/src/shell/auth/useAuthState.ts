import { useEffect, useState } from "react";
import type { CalyraClient } from "../../client/client";
import type { AccountUser } from "../../client/types";

/**
 * Unknown (not asked yet), none (signed out), the signed-in account, or a
 * session whose data could not be opened (the native side's reason).
 */
export type AuthState =
  | { kind: "unknown" }
  | { kind: "none" }
  | { kind: "user"; user: AccountUser }
  | { kind: "failed"; error: unknown };

export const toAuthState = (user: AccountUser | null | undefined): AuthState =>
  user ? { kind: "user", user } : { kind: "none" };

/**
 * Reads the account once the current session is known. Asking fails only
 * when the session stands but its data could not be opened: that is no
 * signed-out state, and no empty account either.
 */
export async function readAuthState(client: CalyraClient): Promise<AuthState> {
  try {
    return toAuthState(await client.currentAuth());
  } catch (error) {
    return { kind: "failed", error };
  }
}

/**
 * The session as this screen knows it: asked on mount, and again on every
 * change notification while the sync status is "signed_out" (the native side
 * ended the session).
 */
export function useAuthState(client: CalyraClient): [AuthState, (state: AuthState) => void] {
  const [state, setState] = useState<AuthState>({ kind: "unknown" });
  useEffect(() => {
    let shown = true;
    const ask = () => readAuthState(client).then((s) => shown && setState(s));
    void ask();
    const unsubscribe = client.subscribe(() => {
      if (client.syncStatus() === "signed_out") void ask();
    });
    return () => {
      shown = false;
      unsubscribe();
    };
  }, [client]);
  return [state, setState];
}
