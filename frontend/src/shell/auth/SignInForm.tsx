import { useEffect, useState, type FormEvent } from "react";
import { Link, useLocation } from "react-router";
import { PRIVACY_URL, SITE_DOMAIN, SITE_URL, TERMS_URL } from "../../client/config";
import { errorText } from "../../client/errorText";
import { getClient } from "../../client/getClient";
import { ExternalLink } from "../../client/links";
import type { AccountUser } from "../../client/types";
import { track } from "../analytics";
import { captureAcquisitionSource, clearAcquisitionSource, readAcquisitionSource } from "./acquisition";
import { AuthCard, errorClass, inputClass, plainButtonClass, primaryButtonClass } from "./AuthCard";
import { failureReason } from "./failureReason";
import { markJustRegistered } from "./justRegistered";

export type SignInMode = "login" | "register";

/** Every new account starts with one list. */
const FIRST_LIST = "Tasks";

export function SignInForm({ mode, onSignedIn }: { mode: SignInMode; onSignedIn: (user: AccountUser) => void }) {
  const client = getClient();
  const { search } = useLocation();
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => captureAcquisitionSource(search), [search]);
  useEffect(() => track("auth_form_view", { mode }), [mode]);

  const run = async (flow: SignInMode) => {
    setBusy(true);
    setError(null);
    try {
      if (flow === "register") {
        const source = readAcquisitionSource();
        const user = await client.register(email, password, source);
        track("sign_up", { method: "password", ref: source ?? "direct" });
        clearAcquisitionSource();
        markJustRegistered(email);
        await client.addList(FIRST_LIST, "list").catch(() => {});
        onSignedIn(user);
      } else {
        const user = await client.login(email, password);
        track("login", { method: "password" });
        onSignedIn(user);
      }
    } catch (failure) {
      const text = errorText(failure);
      setError(text);
      track(flow === "register" ? "sign_up_failed" : "login_failed", { reason: failureReason(text) });
    } finally {
      setBusy(false);
    }
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void run(mode);
  };

  const other: SignInMode = mode === "login" ? "register" : "login";
  const button = (flow: SignInMode, label: string) =>
    flow === mode ? (
      <button type="submit" disabled={busy} className={`flex-1 ${primaryButtonClass}`}>
        {label}
      </button>
    ) : (
      <button type="button" disabled={busy} className={`flex-1 ${plainButtonClass}`} onClick={() => void run(other)}>
        {label}
      </button>
    );

  return (
    <AuthCard
      subtitle={mode === "login" ? "Sign in to Qirō." : "Create your Qirō account."}
      footer={
        <>
          <ExternalLink href={SITE_URL} className="hover:underline">
            {SITE_DOMAIN}
          </ExternalLink>
          {" · "}
          <ExternalLink href={TERMS_URL} className="hover:underline">
            Terms
          </ExternalLink>
          {" · "}
          <ExternalLink href={PRIVACY_URL} className="hover:underline">
            Privacy
          </ExternalLink>
        </>
      }
    >
      <form onSubmit={submit} className="space-y-3">
        <input
          type="email"
          placeholder="Email"
          autoComplete="username"
          value={email}
          onChange={(e) => setEmail(e.target.value)}
          className={inputClass}
        />
        <input
          type="password"
          placeholder="Password (min 8 chars)"
          autoComplete={mode === "login" ? "current-password" : "new-password"}
          value={password}
          onChange={(e) => setPassword(e.target.value)}
          className={inputClass}
        />
        {error && (
          <p role="alert" className={errorClass}>
            {error}
          </p>
        )}
        <Link to="/forgot-password" className="block text-sm text-muted-foreground hover:underline">
          Forgot password?
        </Link>
        <div className="flex gap-2">
          {button("login", "Log in")}
          {button("register", "Register")}
        </div>
      </form>
      {client.capabilities.downloadPromos && (
        <Link to="/download" className="block text-center text-sm hover:underline">
          Get the desktop app
        </Link>
      )}
    </AuthCard>
  );
}
