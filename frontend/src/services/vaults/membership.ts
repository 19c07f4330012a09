// Which containers are vaulted, and where a module lists each of its own.
// Nothing here calls the client: `useVaultMembership` fetches, these rules
// only read what it published.

import type { VaultDto } from "../../client/types";

export interface VaultMembership {
  /** In the order of `list_vaults`. */
  vaults: VaultDto[];
  /** Vault uuid → the uuids of the containers secured in it. */
  members: ReadonlyMap<string, ReadonlySet<string>>;
  /** Container uuid → the uuid of the vault holding it. */
  vaultOf: ReadonlyMap<string, string>;
}

export const EMPTY_MEMBERSHIP: VaultMembership = { vaults: [], members: new Map(), vaultOf: new Map() };

/** The membership of the vaults with their member lists, given in the same order. */
export function buildMembership(vaults: VaultDto[], memberLists: string[][]): VaultMembership {
  const members = new Map<string, ReadonlySet<string>>();
  const vaultOf = new Map<string, string>();
  vaults.forEach((vault, i) => {
    const uuids = memberLists[i] ?? [];
    members.set(vault.uuid, new Set(uuids));
    for (const uuid of uuids) vaultOf.set(uuid, vault.uuid);
  });
  return { vaults, members, vaultOf };
}

/** The vaults shown in a module's sidebar: those whose apps name the module, in their order. */
export function vaultsOfModule(vaults: readonly VaultDto[], moduleId: string): VaultDto[] {
  return vaults.filter((v) => v.apps.includes(moduleId));
}

/**
 * A module's containers split into those of its normal list and those shown
 * in its vault section, each in the given order. Only a vault that takes
 * part in the module takes its members out of the normal list: a container
 * secured in a vault whose apps lack the module would otherwise be shown
 * nowhere.
 */
export function splitContainers<T extends { uuid: string }>(
  containers: readonly T[],
  membership: VaultMembership,
  moduleId: string,
): { normal: T[]; vaulted: T[] } {
  const shown = new Set(vaultsOfModule(membership.vaults, moduleId).map((v) => v.uuid));
  const normal: T[] = [];
  const vaulted: T[] = [];
  for (const container of containers) {
    const vault = membership.vaultOf.get(container.uuid);
    (vault !== undefined && shown.has(vault) ? vaulted : normal).push(container);
  }
  return { normal, vaulted };
}

/**
 * A module's sidebar under the view filter (`passes`, null while none is
 * active): the normal containers that pass, and every vaulted one with the
 * uuids of those that pass. The vault section needs a vault's members from
 * before the filter to tell "No matches in this vault." from an empty vault.
 */
export function splitForSidebar<T extends { uuid: string }>(
  containers: readonly T[],
  membership: VaultMembership,
  moduleId: string,
  passes: ((container: T) => boolean) | null,
): { normal: T[]; vaulted: T[]; visible: ReadonlySet<string> | undefined } {
  const { normal, vaulted } = splitContainers(containers, membership, moduleId);
  if (passes === null) return { normal, vaulted, visible: undefined };
  return { normal: normal.filter(passes), vaulted, visible: new Set(vaulted.filter(passes).map((c) => c.uuid)) };
}
