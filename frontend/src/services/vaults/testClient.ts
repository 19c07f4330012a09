// A stand-in client for the vault services' tests: vault calls only, each a
// spy, with the change subscribers of the real client. A relock locks the
// vault for the next `listVaults`.
import { vi } from "vitest";
import type { CalyraClient } from "../../client/client";
import type { VaultDto } from "../../client/types";

export function vaultClient(vaults: VaultDto[] = [], members: Record<string, string[]> = {}) {
  const listeners = new Set<() => void>();
  const client = {
    vaults,
    members,
    listVaults: vi.fn(async () => client.vaults.map((v) => ({ ...v }))),
    listVaultMembers: vi.fn(async (uuid: string) => client.members[uuid] ?? []),
    relockVault: vi.fn(async (uuid: string) => {
      client.vaults = client.vaults.map((v) => (v.uuid === uuid ? { ...v, locked: true } : v));
    }),
    unlockVault: vi.fn(async (_uuid: string, _password: string) => {}),
    unlockVaultWithRecovery: vi.fn(async (_uuid: string, _code: string) => {}),
    createVault: vi.fn(async (_name: string, _password: string, _apps: string[]) => ({ uuid: "new", recoveryCode: "ABCD-EFGH" })),
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    emitChange() {
      for (const l of [...listeners]) l();
    },
  };
  return Object.assign(client, { asClient: () => client as unknown as CalyraClient });
}
