import { History, RotateCcw, Undo2 } from "lucide-react";
import { lazy, Suspense, useEffect, useMemo, useRef, useState } from "react";
import type { CalyraClient } from "../../client/client";
import type { NoteBlockDto, NotePageDto } from "../../client/types";
import { ConfirmDialog } from "../../services/dialogs";
import { entryTime, relativeTime } from "../../services/history";
import { useNow } from "../../services/history/useNow";
import { pageTitle } from "../texts";
import { readBlocks, readPageHistory, restorePage } from "./load";
import { changesNothing, diffForRestore, reconstructPageAt, resolvePage, restoreSummary, type Reconstruction } from "./reconstruct";
import { HISTORY_TEXTS } from "./texts";

const PagePreview = lazy(() => import("./PagePreview"));

type Loaded = { status: "loading" } | { status: "failed" } | { status: "ready"; rec: Reconstruction; current: NoteBlockDto[] };

const buttonClass =
  "inline-flex items-center gap-1.5 whitespace-nowrap rounded-md px-3 py-1.5 text-sm font-medium focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-ring disabled:cursor-not-allowed disabled:opacity-50";

/**
 * A plain page as it was at `at`, read-only, in place of its editor, with
 * the restore of that version. Mounted afresh for every chosen time.
 */
export function PointInTimeView({ client, page, at, onBack }: { client: CalyraClient; page: NotePageDto; at: string; onBack: () => void }) {
  const [loaded, setLoaded] = useState<Loaded>({ status: "loading" });
  const [confirming, setConfirming] = useState(false);
  const [restoring, setRestoring] = useState(false);
  const [failed, setFailed] = useState(false);
  const alive = useRef(true);
  const now = useNow();

  useEffect(() => {
    alive.current = true;
    Promise.all([readPageHistory(client, page.uuid), readBlocks(client, page.uuid)]).then(
      ([entries, current]) => alive.current && setLoaded({ status: "ready", rec: reconstructPageAt(entries, at), current }),
      () => alive.current && setLoaded({ status: "failed" }),
    );
    return () => {
      alive.current = false;
    };
  }, [client, page.uuid, at]);

  const ready = loaded.status === "ready" ? loaded : null;
  const plan = useMemo(() => (ready ? diffForRestore(ready.current, ready.rec) : null), [ready]);
  const shown = useMemo(() => (ready ? resolvePage(ready.current, ready.rec).blocks : []), [ready]);

  async function restore() {
    if (!ready) return;
    setConfirming(false);
    setRestoring(true);
    setFailed(false);
    try {
      await restorePage(client, page.uuid, ready.rec);
    } catch {
      if (!alive.current) return;
      setFailed(true);
      setRestoring(false);
      // the calls that went out changed the page: the button and the summary
      // show the plan of the next attempt, which starts from the page as it is
      readBlocks(client, page.uuid).then(
        (current) => alive.current && setLoaded((now) => (now.status === "ready" ? { ...now, current } : now)),
        () => {},
      );
      return;
    }
    if (alive.current) onBack();
  }

  const unknown = plan?.unknown.length ?? 0;
  const banner = HISTORY_TEXTS.banner(pageTitle(page.title), relativeTime(entryTime(at), now)) + (unknown > 0 ? HISTORY_TEXTS.predate(unknown) : "");

  let body;
  if (failed) body = <p role="alert" className="text-sm text-destructive">{HISTORY_TEXTS.restoreFailed}</p>;
  else if (loaded.status === "failed") body = <p role="alert" className="text-sm text-destructive">{HISTORY_TEXTS.loadFailed}</p>;
  else if (loaded.status === "loading") body = <p className="text-sm text-muted-foreground">{HISTORY_TEXTS.reconstructing}</p>;
  else if (shown.length === 0) body = <p className="text-sm text-muted-foreground">{HISTORY_TEXTS.noContent}</p>;
  else
    body = (
      <div className="-mx-6 max-sm:-mx-4">
        <Suspense fallback={<p className="px-6 text-sm text-muted-foreground">{HISTORY_TEXTS.reconstructing}</p>}>
          <PagePreview client={client} pageUuid={page.uuid} blocks={shown} />
        </Suspense>
      </div>
    );

  return (
    <section data-history-view={at} className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center gap-2 rounded-lg border border-amber-300 bg-amber-50 px-3 py-2 text-amber-950 dark:border-amber-700 dark:bg-amber-950/40 dark:text-amber-100">
        <History aria-hidden className="size-4 shrink-0" />
        <p role="status" className="min-w-0 flex-1 basis-56 text-sm">
          {banner}
        </p>
        <div className="flex flex-wrap gap-2">
          <button
            type="button"
            className={`${buttonClass} bg-primary text-primary-foreground hover:opacity-90`}
            disabled={restoring || plan === null || changesNothing(plan)}
            onClick={() => setConfirming(true)}
          >
            <RotateCcw aria-hidden className="size-4" />
            {HISTORY_TEXTS.restore}
          </button>
          <button type="button" className={`${buttonClass} border bg-background hover:bg-accent`} disabled={restoring} onClick={onBack}>
            <Undo2 aria-hidden className="size-4" />
            {HISTORY_TEXTS.backToNow}
          </button>
        </div>
      </div>
      {body}
      <ConfirmDialog
        open={confirming}
        title={HISTORY_TEXTS.restore}
        message={(plan ? restoreSummary(plan) : "") + HISTORY_TEXTS.undoNote}
        confirmLabel={HISTORY_TEXTS.restoreConfirm}
        cancelLabel={HISTORY_TEXTS.cancel}
        destructive={false}
        onCancel={() => setConfirming(false)}
        onConfirm={() => void restore()}
      />
    </section>
  );
}
