import { Navigate } from "react-router";
import { getClient } from "../../client/getClient";
import { Loading } from "./AuthCard";
import { SignInForm, type SignInMode } from "./SignInForm";
import { useAuthState } from "./useAuthState";

/** "/login" and "/register": the form, or the application once signed in. */
export function AuthRoute({ mode }: { mode: SignInMode }) {
  const [state, setState] = useAuthState(getClient());
  if (state.kind === "failed") throw state.error;
  if (state.kind === "unknown") return <Loading />;
  if (state.kind === "user") return <Navigate to="/" replace />;
  return <SignInForm mode={mode} onSignedIn={(user) => setState({ kind: "user", user })} />;
}
