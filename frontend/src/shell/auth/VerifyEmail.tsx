import { useEffect, useState } from "react";
import { Link, useSearchParams } from "react-router";
import type { CalyraClient } from "../../client/client";
import { errorText } from "../../client/errorText";
import { getClient } from "../../client/getClient";
import { AuthCard, errorClass, primaryButtonClass } from "./AuthCard";

// One call per token per page load, whoever opens the route.
const pending = new Map<string, Promise<void>>();

export function verifyOnce(client: CalyraClient, token: string): Promise<void> {
  let call = pending.get(token);
  if (!call) {
    call = client.verifyEmail(token);
    pending.set(token, call);
  }
  return call;
}

type State = { kind: "working" } | { kind: "done" } | { kind: "error"; text: string };

export function VerifyEmail() {
  const [params] = useSearchParams();
  const token = params.get("token");
  const [state, setState] = useState<State>(
    token ? { kind: "working" } : { kind: "error", text: "This verification link is missing its token." },
  );

  useEffect(() => {
    if (!token) return;
    let shown = true;
    setState({ kind: "working" });
    verifyOnce(getClient(), token).then(
      () => shown && setState({ kind: "done" }),
      (failure) => shown && setState({ kind: "error", text: errorText(failure) }),
    );
    return () => {
      shown = false;
    };
  }, [token]);

  const open = (
    <Link to="/" className={`block text-center ${primaryButtonClass}`}>
      Open Qirō
    </Link>
  );
  return (
    <AuthCard subtitle="Email verification">
      {state.kind === "working" && <p className="text-center text-sm">Verifying…</p>}
      {state.kind === "done" && (
        <>
          <p className="text-sm">Your email address is verified. Your devices will start syncing on their next tick.</p>
          {open}
        </>
      )}
      {state.kind === "error" && (
        <>
          <p role="alert" className={errorClass}>
            {state.text}
          </p>
          <p className="text-sm text-muted-foreground">
            Links expire after 24 hours and can only be used once. Sign in and use <em>Resend email</em> from the banner
            to get a new one.
          </p>
          {open}
        </>
      )}
    </AuthCard>
  );
}
