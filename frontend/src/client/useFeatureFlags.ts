// The signed-in account's feature flags: kept in memory and in local storage
// ("qiro_flags:" + e-mail, a JSON array of texts), fetched by every reader
// when shown and every 60 s. A page-wide counter numbers the requests and
// only the latest request's answer is applied; a failure changes nothing.

import { useEffect, useSyncExternalStore } from "react";
import { readLocal, writeLocal } from "../services/storage";
import type { CalyraClient } from "./client";

export const FLAG_POLL_MS = 60_000;

const storageKey = (email: string) => `qiro_flags:${email}`;

let cache: { email: string; flags: string[] } | null = null;
let requests = 0;
const readers = new Set<() => void>();

function parseFlags(text: string | null): string[] | null {
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) && value.every((v) => typeof v === "string") ? value : null;
  } catch {
    return null;
  }
}

/** The known flags of `email`: the memory when it is that account's, else its stored list, else none. */
export function knownFlags(email: string): string[] | null {
  if (cache?.email === email) return cache.flags;
  const stored = parseFlags(readLocal(storageKey(email)));
  if (stored) cache = { email, flags: stored };
  return stored;
}

/** Asks for the flags; applies the answer only if no newer request started meanwhile. */
export async function refreshFlags(client: CalyraClient, email: string): Promise<void> {
  const ticket = ++requests;
  let flags: string[];
  try {
    flags = await client.featureFlags();
  } catch {
    return;
  }
  if (ticket !== requests || !Array.isArray(flags)) return;
  cache = { email, flags };
  writeLocal(storageKey(email), JSON.stringify(flags));
  for (const tell of [...readers]) tell();
}

function subscribe(fn: () => void): () => void {
  readers.add(fn);
  return () => {
    readers.delete(fn);
  };
}

/** The flag list of the signed-in account, or null while none is known. */
export function useFeatureFlags(client: CalyraClient, email: string): string[] | null {
  const flags = useSyncExternalStore(subscribe, () => knownFlags(email));
  useEffect(() => {
    refreshFlags(client, email);
    const timer = setInterval(() => refreshFlags(client, email), FLAG_POLL_MS);
    return () => clearInterval(timer);
  }, [client, email]);
  return flags;
}

/** Forgets the memory and the request counter. For tests only. */
export function resetFlagsForTests(): void {
  cache = null;
  requests = 0;
  readers.clear();
}
