import { useEffect, useState } from "react";
import type { CalyraClient } from "../../client/client";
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
 * call has answered; a failed fetch keeps what was published before. An
 * answer is shown unless one of a later fetch was shown already: dropping
 * every overtaken answer would show nothing at all while notifications come
 * faster than the fetches answer.
 */
export function useVaultMembership(client: CalyraClient): VaultMembership {
  const [membership, setMembership] = useState<VaultMembership>(EMPTY_MEMBERSHIP);
  useEffect(() => {
    let latest = 0;
    let shown = 0;
    let active = true;
    const run = () => {
      const ticket = ++latest;
      fetchMembership(client).then(
        (next) => {
          if (!active || ticket < shown) return;
          shown = ticket;
          setMembership(next);
        },
        () => {},
      );
    };
    run();
    const unsubscribe = client.subscribe(run);
    return () => {
      active = false;
      unsubscribe();
    };
  }, [client]);
  return membership;
}
