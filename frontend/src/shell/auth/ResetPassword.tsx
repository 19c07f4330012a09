import { useState, type FormEvent } from "react";
import { Link, useSearchParams } from "react-router";
import { errorText } from "../../client/errorText";
import { getClient } from "../../client/getClient";
import { AuthCard, errorClass, inputClass, primaryButtonClass } from "./AuthCard";

const MIN_LENGTH = 8;

export function ResetPassword() {
  const client = getClient();
  const [params] = useSearchParams();
  const token = params.get("token");
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState(false);
  const [error, setError] = useState<string | null>(null);

  if (!token) {
    return (
      <AuthCard subtitle="Reset your password.">
        <p role="alert" className={errorClass}>
          This reset link is missing its token.
        </p>
        <Link to="/forgot-password" className="block text-center text-sm hover:underline">
          Request a new link
        </Link>
      </AuthCard>
    );
  }

  if (done) {
    return (
      <AuthCard subtitle="Password updated.">
        <p className="text-sm">Your password has been changed and every other device has been signed out.</p>
        <Link to="/login" className={`block text-center ${primaryButtonClass}`}>
          Sign in
        </Link>
      </AuthCard>
    );
  }

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (password !== confirm) {
      setError("Passwords don't match.");
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await client.resetPassword(token, password);
      setDone(true);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <AuthCard
      subtitle="Choose a new password."
      footer={
        <>
          Link expired?{" "}
          <Link to="/forgot-password" className="hover:underline">
            Request a new one
          </Link>
        </>
      }
    >
      <form onSubmit={submit} className="space-y-3">
        <input
          type="password"
          required
          minLength={MIN_LENGTH}
          autoComplete="new-password"
          placeholder="New password (min 8 chars)"
          value={password}
          onChange={(e) => setPassword(e.target.value)}
          className={inputClass}
        />
        <input
          type="password"
          required
          minLength={MIN_LENGTH}
          autoComplete="new-password"
          placeholder="Confirm new password"
          value={confirm}
          onChange={(e) => setConfirm(e.target.value)}
          className={inputClass}
        />
        {error && (
          <p role="alert" className={errorClass}>
            {error}
          </p>
        )}
        <button type="submit" disabled={busy || password.length < MIN_LENGTH} className={`w-full ${primaryButtonClass}`}>
          Set new password
        </button>
      </form>
    </AuthCard>
  );
}
