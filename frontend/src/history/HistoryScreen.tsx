import { useCallback, useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { getClient } from "../client/getClient";
import { groupBursts } from "../services/history/bursts";
import { entityTypesFor, type HistoryModule } from "../services/history/render";
import { LoadOlderButton } from "../services/history/LoadOlderButton";
import { usePagedHistory } from "../services/history/usePagedHistory";
import { postIntent } from "../shell/kit/intents";
import { ModulePage } from "../shell/kit/ModulePage";
import type { PaneContextValue } from "../shell/kit/paneContext";
import { filterBySource, type Destination, type Source } from "./feed";
import { HistoryFeed } from "./HistoryFeed";
import { HistorySidebar } from "./HistorySidebar";
import { HISTORY_EMPTY, HISTORY_SUBTITLE, HISTORY_TITLE, LOAD_OLDER } from "./texts";

export const FEED_PAGE = 200;

/** The History module: every recorded change, newest first, filtered by app and by source. */
export function HistoryScreen(_props: { pane: PaneContextValue }) {
  const client = getClient();
  const navigate = useNavigate();
  // Both filters live in memory only: reopening the module shows everything.
  const [selection, setSelection] = useState<ReadonlySet<HistoryModule>>(new Set());
  const [source, setSource] = useState<Source>("all");

  const typesKey = entityTypesFor(selection).join(",");
  const read = useCallback(
    (beforeId: number | null) =>
      client.getHistoryFeed({ beforeId, limit: FEED_PAGE, entityTypes: typesKey ? typesKey.split(",") : [] }),
    [client, typesKey],
  );
  const history = usePagedHistory(client, read, FEED_PAGE);
  const items = useMemo(() => groupBursts(filterBySource(history.entries, source)), [history.entries, source]);

  const toggle = (module: HistoryModule) =>
    setSelection((s) => {
      const next = new Set(s);
      if (!next.delete(module)) next.add(module);
      return next;
    });

  const open = (destination: Destination) => {
    // No pane named: the intent goes to the active pane, which this press has made ours.
    if (destination.intent) postIntent(destination.intent);
    navigate(destination.path);
  };

  const footer = (
    <div className="flex flex-col items-center gap-3 px-4 py-6">
      {history.loaded && items.length === 0 && <p className="text-center text-sm text-muted-foreground">{HISTORY_EMPTY}</p>}
      {!history.exhausted && history.entries.length > 0 && <LoadOlderButton label={LOAD_OLDER} onClick={history.loadOlder} />}
    </div>
  );

  return (
    <ModulePage
      sidebar={
        <HistorySidebar selection={selection} onToggle={toggle} onShowAll={() => setSelection(new Set())} source={source} onSource={setSource} />
      }
    >
      <div className="flex h-full min-h-0 flex-col">
        <header className="border-b px-6 py-4">
          <h1 className="text-xl font-semibold">{HISTORY_TITLE}</h1>
          <p className="text-sm text-muted-foreground">{HISTORY_SUBTITLE}</p>
        </header>
        <HistoryFeed items={items} onOpen={open} footer={footer} />
      </div>
    </ModulePage>
  );
}
