// What the modules and the settings use of the vault services.
export { EMPTY_MEMBERSHIP, splitContainers, splitForSidebar, vaultsOfModule, type VaultMembership } from "./membership";
export { NewVaultDialog } from "./NewVaultDialog";
export { UnlockVaultDialog } from "./UnlockVaultDialog";
export { useAutoRelock } from "./useAutoRelock";
export { useVaultMembership, useVaultMembershipLoad, type MembershipLoad } from "./useVaultMembership";
export { VaultSection, type VaultSectionProps } from "./VaultSection";
