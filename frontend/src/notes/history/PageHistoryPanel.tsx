import { Eye, X } from "lucide-react";
import type { CalyraClient } from "../../client/client";
import { EntityHistoryList, firstEntry } from "../../services/history";
import { IconButton } from "../IconButton";
import { HISTORY_TEXTS } from "./texts";

/**
 * The side panel with the page's own and its blocks' changes. On a plain
 * page each change offers the page as it was right after it; a group of
 * edits leads to its newest one.
 */
export function PageHistoryPanel({
  client,
  pageUuid,
  plain,
  onView,
  onClose,
}: {
  client: CalyraClient;
  pageUuid: string;
  plain: boolean;
  onView: (at: string) => void;
  onClose: () => void;
}) {
  return (
    <aside aria-label={HISTORY_TEXTS.panelTitle} className="flex w-72 shrink-0 flex-col border-l bg-background lg:w-80">
      <header className="flex items-center gap-2 border-b px-3 py-2">
        <h2 className="min-w-0 flex-1 truncate text-sm font-semibold">{HISTORY_TEXTS.panelTitle}</h2>
        <IconButton icon={X} label={HISTORY_TEXTS.close} onClick={onClose} />
      </header>
      <div className="min-h-0 flex-1 overflow-auto">
        <EntityHistoryList
          client={client}
          uuid={pageUuid}
          emptyText={HISTORY_TEXTS.empty}
          trailing={plain ? (item) => <IconButton icon={Eye} label={HISTORY_TEXTS.viewAt} onClick={() => onView(firstEntry(item).opTimestamp)} /> : undefined}
        />
      </div>
    </aside>
  );
}
