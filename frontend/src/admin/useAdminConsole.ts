import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { CalyraClient } from "../client/client";
import { LoadCycles, type Settled } from "./cycles";
import { meansUnavailable } from "./logic";
import {
  listOf,
  recordOf,
  type AdminDevice,
  type AdminUser,
  type ErrorsAnswer,
  type FeatureFlag,
  type MailQueue,
  type Overview,
  type Release,
  type SentryAnswer,
} from "./records";

export const REFRESH_MS = 60_000;

/** A section: nothing yet (loading), its data, its failure, or hidden as not set up here. */
export type Section<T> = { data?: T; error?: string; unavailable?: boolean };

export interface Sections {
  overview: Section<Overview>;
  users: Section<AdminUser[]>;
  devices: Section<AdminDevice[]>;
  mailQueue: Section<MailQueue>;
  errors: Section<ErrorsAnswer>;
  sentry: Section<SentryAnswer>;
  releases: Section<Release[]>;
  flags: Section<FeatureFlag[]>;
}

type Key = keyof Sections;

function requestsOf(client: CalyraClient): Record<Key, () => Promise<unknown>> {
  return {
    overview: async () => recordOf<Overview>(await client.adminOverview()),
    users: async () => listOf<AdminUser>(await client.adminUsers(), "users"),
    devices: async () => listOf<AdminDevice>(await client.adminDevices(), "devices"),
    mailQueue: async () => recordOf<MailQueue>(await client.adminMailQueue()),
    errors: async () => recordOf<ErrorsAnswer>(await client.adminErrors()),
    sentry: async () => recordOf<SentryAnswer>(await client.adminSentry()),
    releases: async () => listOf<Release>(await client.adminReleases(), "releases"),
    flags: async () => listOf<FeatureFlag>(await client.adminFlags(), "flags"),
  };
}

function sectionOf(key: Key, result: Settled): Section<unknown> {
  if ("data" in result) return { data: result.data };
  if ((key === "sentry" || key === "releases") && meansUnavailable(result.error, key)) return { unavailable: true };
  return { error: result.error };
}

/**
 * The console's data: a cycle on mount, every minute and on `refresh`; the
 * time the latest cycle finished; and the flag record a change answered.
 */
export function useAdminConsole(client: CalyraClient) {
  const [sections, setSections] = useState<Sections>({
    overview: {},
    users: {},
    devices: {},
    mailQueue: {},
    errors: {},
    sentry: {},
    releases: {},
    flags: {},
  });
  const [updatedAt, setUpdatedAt] = useState<number | null>(null);
  const cycles = useMemo(() => new LoadCycles(), []);
  const requests = useRef(requestsOf(client));
  requests.current = requestsOf(client);

  const refresh = useCallback(() => {
    cycles.run(
      requests.current,
      (key, result) => setSections((s) => ({ ...s, [key]: sectionOf(key, result) })),
      setUpdatedAt,
    );
  }, [cycles]);

  useEffect(() => {
    refresh();
    const timer = setInterval(refresh, REFRESH_MS);
    return () => {
      clearInterval(timer);
      cycles.stop();
    };
  }, [refresh, cycles]);

  const replaceFlag = useCallback((changed: FeatureFlag) => {
    setSections((s) =>
      s.flags.data ? { ...s, flags: { data: s.flags.data.map((f) => (f.flag === changed.flag ? changed : f)) } } : s,
    );
  }, []);

  return { sections, updatedAt, refresh, replaceFlag };
}
