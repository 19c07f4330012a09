// Vault records for the tests of the vault services.
import type { VaultDto } from "../../client/types";

export function vault(uuid: string, fields: Partial<VaultDto> = {}): VaultDto {
  return { uuid, name: uuid.toUpperCase(), autoRelockSecs: 0, apps: ["todo"], position: 0, locked: false, ...fields };
}
