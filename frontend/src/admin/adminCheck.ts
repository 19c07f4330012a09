// Whether the signed-in account is a server administrator. Only the web
// edition asks the server; the answer only decides what the interface shows,
// as the server refuses its admin routes to everyone else anyway.

import { useEffect, useState } from "react";
import type { CalyraClient } from "../client/client";

const known = new Map<string, boolean>();
const asking = new Map<string, Promise<boolean>>();

/**
 * Asks once per e-mail and page: every asker shares the probe in flight, a
 * yes or no is kept, and a failed probe counts as no without being kept, so
 * the next visit asks again.
 */
export function isServerAdmin(client: CalyraClient, email: string): Promise<boolean> {
  if (client.platform !== "web") return Promise.resolve(false);
  const cached = known.get(email);
  if (cached !== undefined) return Promise.resolve(cached);
  let probe = asking.get(email);
  if (!probe) {
    probe = client.adminProbe().then(
      (answer) => {
        const admin = typeof answer === "object" && answer !== null && (answer as { is_admin?: unknown }).is_admin === true;
        known.set(email, admin);
        return admin;
      },
      () => false,
    );
    probe.finally(() => asking.delete(email)).catch(() => {});
    asking.set(email, probe);
  }
  return probe;
}

/** The answer as known to this page at once, else undefined. */
export function knownAdmin(client: CalyraClient, email: string): boolean | undefined {
  return client.platform !== "web" ? false : known.get(email);
}

/** Forgets every answer. For tests only. */
export function resetAdminCheckForTests(): void {
  known.clear();
  asking.clear();
}

/** The check for `email`: null while it is pending. */
export function useServerAdmin(client: CalyraClient, email: string): boolean | null {
  const [answer, setAnswer] = useState<{ email: string; admin: boolean } | null>(() => {
    const now = knownAdmin(client, email);
    return now === undefined ? null : { email, admin: now };
  });
  useEffect(() => {
    let shown = true;
    void isServerAdmin(client, email).then((admin) => shown && setAnswer({ email, admin }));
    return () => {
      shown = false;
    };
  }, [client, email]);
  return answer && answer.email === email ? answer.admin : null;
}
