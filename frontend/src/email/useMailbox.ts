import { useCallback, useMemo } from "react";
import type { CalyraClient } from "../client/client";
import { useLiveQuery } from "../client/liveQuery";
import type { EmailAccountDto } from "../client/types";
import type { FoldersByAccount } from "./mailbox";

const NO_ACCOUNTS: EmailAccountDto[] = [];
const NO_FOLDERS: FoldersByAccount = new Map();

/**
 * The connected accounts and every account's folders, refetched on each
 * change notification; the folder lists are fetched together and asked for
 * again whenever the set of account ids changes. A failed load keeps the
 * lists shown before.
 */
export function useMailbox(client: CalyraClient): { accounts: EmailAccountDto[]; folders: FoldersByAccount } {
  const fetchAccounts = useCallback(
    () => client.listEmailAccounts().then((list) => (Array.isArray(list) ? list : NO_ACCOUNTS)),
    [client],
  );
  const accounts = useLiveQuery(client, fetchAccounts, NO_ACCOUNTS, "email:accounts");

  const idsKey = accounts.map((a) => a.id).join(",");
  const fetchFolders = useMemo(() => {
    const ids = idsKey === "" ? [] : idsKey.split(",").map(Number);
    return async (): Promise<FoldersByAccount> => {
      const lists = await Promise.all(ids.map((id) => client.listEmailFolders(id)));
      return new Map(ids.map((id, i) => [id, Array.isArray(lists[i]) ? lists[i] : []]));
    };
  }, [client, idsKey]);
  const folders = useLiveQuery(client, fetchFolders, NO_FOLDERS, "email:folders");

  return { accounts, folders };
}
