import { useCallback, useMemo, type ComponentProps, type ReactNode } from "react";
import { alertBox } from "../../client/bridge";
import { errorText } from "../../client/errorText";
import { getClient } from "../../client/getClient";
import { useFirstPaintMark } from "../boot/firstPaint";
import { Loading } from "./AuthCard";
import { SignInForm } from "./SignInForm";
import { StorageBanner } from "./StorageBanner";
import { AuthContext } from "./useAuth";
import { readAuthState, useAuthState } from "./useAuthState";
import { VerificationBanner } from "./VerificationBanner";

function SignedOut({ onSignedIn }: { onSignedIn: ComponentProps<typeof SignInForm>["onSignedIn"] }) {
  useFirstPaintMark();
  return <SignInForm mode="login" onSignedIn={onSignedIn} />;
}

/**
 * Keeps everything inside behind a signed-in account. Signed out it shows
 * the sign-in form at whatever route was asked for, so the application opens
 * there once signed in.
 */
export function AuthGate({ children }: { children: ReactNode }) {
  const client = getClient();
  const [state, setState] = useAuthState(client);

  // Only a successful logout ends the session here. When it fails the native
  // side may still hold the session, so the failure is shown and the state
  // is taken from what the native side now says (a session already gone, as
  // after an account deletion, still leaves the frame).
  const signOut = useCallback(async () => {
    try {
      await client.logout();
      setState({ kind: "none" });
    } catch (failure) {
      await alertBox(errorText(failure));
      setState(await readAuthState(client));
    }
  }, [client, setState]);

  const email = state.kind === "user" ? state.user.email : "";
  const account = useMemo(() => ({ email, signOut }), [email, signOut]);

  // The error screen around the interface shows why the data are missing.
  if (state.kind === "failed") throw state.error;
  if (state.kind === "unknown") return <Loading />;
  if (state.kind === "none") return <SignedOut onSignedIn={(user) => setState({ kind: "user", user })} />;
  return (
    <AuthContext.Provider value={account}>
      <div className="flex h-full flex-col">
        <VerificationBanner />
        <StorageBanner />
        <div className="min-h-0 flex-1">{children}</div>
      </div>
    </AuthContext.Provider>
  );
}
