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
