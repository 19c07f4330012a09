import { useState, type FormEvent } from "react";
import { Link } from "react-router";
import { errorText } from "../../client/errorText";
import { getClient } from "../../client/getClient";
import { AuthCard, errorClass, inputClass, primaryButtonClass } from "./AuthCard";

export function ForgotPassword() {
  const client = getClient();
  const [email, setEmail] = useState("");
  const [busy, setBusy] = useState(false);
  const [sentTo, setSentTo] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const trimmed = email.trim();

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setBusy(true);
    setError(null);
    try {
      await client.requestPasswordReset(trimmed);
      setSentTo(trimmed);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <AuthCard
      subtitle="Reset your password."
      footer={
        <Link to="/login" className="hover:underline">
          Back to sign in
        </Link>
      }
    >
      {sentTo !== null ? (
        <p className="text-sm">
          If {sentTo} has a Qirō account, we've sent it a reset link. It's valid for one hour — check your spam folder if
          it doesn't show up.
        </p>
      ) : (
        <form onSubmit={submit} className="space-y-3">
          <input
            type="email"
            required
            placeholder="Email"
            value={email}
            onChange={(e) => setEmail(e.target.value)}
            className={inputClass}
          />
          {error && (
            <p role="alert" className={errorClass}>
              {error}
            </p>
          )}
          <button type="submit" disabled={busy || trimmed === ""} className={`w-full ${primaryButtonClass}`}>
            Send reset link
          </button>
        </form>
      )}
    </AuthCard>
  );
}
