import { useEffect, useState } from "react";
import { errorText } from "../../client/errorText";
import { getClient } from "../../client/getClient";

export const STATUS_POLL_MS = 30_000;

/** Asks the signed-in account to verify its address, while it is known to be unverified. */
export function VerificationBanner() {
  const client = getClient();
  const [verified, setVerified] = useState<boolean | null>(null);
  const [sending, setSending] = useState(false);
  const [note, setNote] = useState<string | null>(null);

  useEffect(() => {
    let shown = true;
    const check = () =>
      client.accountStatus().then(
        (status) => shown && setVerified(status?.emailVerified === true),
        () => {},
      );
    void check();
    const timer = setInterval(check, STATUS_POLL_MS);
    const unsubscribe = client.subscribe(() => {
      const status = client.syncStatus();
      if (status === "unverified") setVerified(false);
      else if (status === "idle") void check();
    });
    return () => {
      shown = false;
      clearInterval(timer);
      unsubscribe();
    };
  }, [client]);

  if (verified !== false) return null;

  const resend = async () => {
    setSending(true);
    try {
      await client.resendVerification();
      setNote("Sent — check your inbox (and spam).");
    } catch (failure) {
      setNote(errorText(failure));
    } finally {
      setSending(false);
    }
  };
  const recheck = () =>
    client.accountStatus().then(
      (status) => setVerified(status?.emailVerified === true),
      () => {},
    );

  return (
    <div role="status" className="flex flex-wrap items-center gap-2 border-b bg-amber-100 px-4 py-2 text-sm text-amber-950 dark:bg-amber-950 dark:text-amber-100">
      <p className="flex-1">
        <strong>Verify your email to start syncing.</strong> We sent a link to your address — click it on any device.
        {note && <span className="ml-2">{note}</span>}
      </p>
      <button type="button" disabled={sending} onClick={resend} className="rounded-md border border-current px-2 py-1 disabled:opacity-50">
        Resend email
      </button>
      <button type="button" onClick={recheck} className="rounded-md border border-current px-2 py-1">
        I've verified
      </button>
    </div>
  );
}
