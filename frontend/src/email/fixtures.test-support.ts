// Records for the email module's tests.
import type { EmailAccountDto, EmailFolderDto } from "../client/types";

export const account = (id: number, extra: Partial<EmailAccountDto> = {}): EmailAccountDto => ({
  id,
  uuid: `acc-${id}`,
  provider: "gmail",
  emailAddress: `me${id}@example.com`,
  displayName: null,
  status: "connected",
  position: id,
  createdAt: "",
  updatedAt: "",
  deletedAt: null,
  ...extra,
});

export const folder = (id: number, accountId: number, name: string, extra: Partial<EmailFolderDto> = {}): EmailFolderDto => ({
  id,
  uuid: `f-${id}`,
  accountId,
  providerFolderId: name,
  name,
  kind: name.toLowerCase(),
  offlinePolicy: "offline",
  offlineLimit: null,
  position: 0,
  unreadCount: 0,
  totalCount: 3,
  createdAt: "",
  updatedAt: "",
  deletedAt: null,
  ...extra,
});
