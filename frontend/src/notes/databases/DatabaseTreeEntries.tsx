import type { ReactNode } from "react";
import { getClient } from "../../client/getClient";
import { sidebarEntries, type SidebarEntry } from "./sidebarEntries";
import { useDatabaseLists } from "./useDatabaseLists";

/** Gives a database page's sidebar entries, kept live, to the tree row that draws them. */
export function DatabaseTreeEntries({ pageUuid, children }: { pageUuid: string; children: (entries: SidebarEntry[]) => ReactNode }) {
  const { views, tables } = useDatabaseLists(getClient(), pageUuid);
  return <>{children(sidebarEntries(views, tables))}</>;
}
