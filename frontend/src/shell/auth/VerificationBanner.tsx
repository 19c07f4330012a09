import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../../client/errorText";
import { getClient } from "../../client/getClient";

export const STATUS_POLL_MS = 30_000;

/** Asks the signed-in account to verify its address, while it is known to be unverified. */
export function VerificationBanner() {
  const client = getClient();
  const [verified, setVerified] = useState<boolean | null>(null);
  const [sending, setSending] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const latestCheck = useRef(0);

  // Checks run concurrently (poll, sync passes, "I've verified") and may
  // answer out of order: only the latest one's answer counts, so an older
  // "unverified" cannot bring the banner back after a newer "verified".
  const check = useCallback(() => {
    const ticket = ++latestCheck.current;
    client.accountStatus().then(
      (status) => ticket === latestCheck.current && setVerified(status?.emailVerified === true),
      () => {},
    );
  }, [client]);

  useEffect(() => {
    check();
    const timer = setInterval(check, STATUS_POLL_MS);
    const unsubscribe = client.subscribe(() => {
      const status = client.syncStatus();
      if (status === "unverified") setVerified(false);
      else if (status === "idle") check();
    });
    return () => {
      latestCheck.current++; // a banner that is gone takes no answer
      clearInterval(timer);
      unsubscribe();
    };
  }, [client, check]);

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
  return (
    <div role="status" className="flex flex-wrap items-center gap-2 border-b bg-amber-100 px-4 py-2 text-sm text-amber-950 dark:bg-amber-950 dark:text-amber-100">
      <p className="flex-1">
        <strong>Verify your email to start syncing.</strong> We sent a link to your address — click it on any device.
        {note && <span className="ml-2">{note}</span>}
      </p>
      <button type="button" disabled={sending} onClick={resend} className="rounded-md border border-current px-2 py-1 disabled:opacity-50">
        Resend email
      </button>
      <button type="button" onClick={check} className="rounded-md border border-current px-2 py-1">
        I've verified
      </button>
    </div>
  );
}
