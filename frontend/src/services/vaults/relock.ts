import type { VaultDto } from "../../client/types";

/** How often the automatic relock looks at the vaults. */
export const RELOCK_POLL_MS = 15_000;

/** The uuids of the open vaults whose relock time (0 for never) the idle time has reached. */
export function vaultsToRelock(vaults: readonly VaultDto[], idleSecs: number): string[] {
  return vaults
    .filter((v) => !v.locked && v.autoRelockSecs > 0 && v.autoRelockSecs <= idleSecs)
    .map((v) => v.uuid);
}
