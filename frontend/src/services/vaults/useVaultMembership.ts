import { useCallback, useMemo, useState } from "react";
import type { CalyraClient } from "../../client/client";
import { useLiveValue } from "../../client/liveQuery";
import { buildMembership, EMPTY_MEMBERSHIP, type VaultMembership } from "./membership";

async function fetchMembership(client: CalyraClient): Promise<VaultMembership> {
  const vaults = await client.listVaults();
  const memberLists: string[][] = [];
  // one vault after the other, as the native side answers one call at a time anyway
  for (const vault of vaults) memberLists.push(await client.listVaultMembers(vault.uuid));
  return buildMembership(vaults, memberLists);
}

/**
 * The vaults and their members, fetched when first used and again on every
 * change notification. Vaults and maps are published together once every
 * call has answered; a failed fetch keeps what was published before, and an
 * answer never replaces a newer one.
 */
export function useVaultMembership(client: CalyraClient): VaultMembership {
  return useLiveValue(client, fetchMembership, EMPTY_MEMBERSHIP);
}

export type MembershipLoad = { state: "loading" } | { state: "failed"; error: unknown } | { state: "ready"; membership: VaultMembership };

type Answer = { round: number; load: MembershipLoad };
const FIRST: Answer = { round: 0, load: { state: "loading" } };

/**
 * The membership for a screen that tells a failed fetch: refetched like
 * `useVaultMembership`, but a failure replaces what was shown, and `retry`
 * fetches again, loading until that fetch answers.
 */
export function useVaultMembershipLoad(client: CalyraClient): [MembershipLoad, () => void] {
  const [round, setRound] = useState(0);
  const fetcher = useMemo(
    () => (c: CalyraClient) =>
      fetchMembership(c).then(
        (membership): Answer => ({ round, load: { state: "ready", membership } }),
        (error: unknown): Answer => ({ round, load: { state: "failed", error } }),
      ),
    [round],
  );
  const answer = useLiveValue(client, fetcher, FIRST);
  const retry = useCallback(() => setRound((r) => r + 1), []);
  return [answer.round === round ? answer.load : FIRST.load, retry];
}
