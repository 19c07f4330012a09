import * as Dialog from "@radix-ui/react-dialog";
import { Loader2, X } from "lucide-react";
import { useEffect, useState } from "react";
import type { CalyraClient } from "../client/client";
import { errorText } from "../client/errorText";
import { readerDocument } from "./readerDocument";
import { TEXTS } from "./texts";

type Loaded = { state: "loading" } | { state: "failed"; error: string } | { state: "ready"; html: string };

/**
 * The saved copy of a page over the whole window. The copy is shown in a
 * frame sandboxed with every restriction: it is whatever the page held when
 * it was saved, so it may run nothing and reach nothing of ours, and behind a
 * policy that lets it load nothing but what its archive carried.
 */
export function OfflineReader({ client, pageUuid, title, onClose }: { client: CalyraClient; pageUuid: string; title: string; onClose(): void }) {
  const [loaded, setLoaded] = useState<Loaded>({ state: "loading" });
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    let current = true;
    setLoaded({ state: "loading" });
    client.fetchOfflineContent(pageUuid).then(
      (html) => current && setLoaded({ state: "ready", html }),
      (error) => current && setLoaded({ state: "failed", error: errorText(error) }),
    );
    // an answer for a closed reader, another page or an older try is dropped
    return () => {
      current = false;
    };
  }, [client, pageUuid, attempt]);

  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Content aria-describedby={undefined} className="fixed inset-0 z-50 flex flex-col bg-background outline-none">
      <header className="flex items-center gap-2 border-b px-3 py-2 pt-safe-top">
        <Dialog.Title className="min-w-0 flex-1 truncate text-sm font-semibold">{title}</Dialog.Title>
        <Dialog.Close
          aria-label={TEXTS.closeReader}
          className="rounded-md p-1.5 hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
        >
          <X aria-hidden className="size-4" />
        </Dialog.Close>
      </header>
      <div className="relative min-h-0 flex-1">
        {loaded.state === "loading" && (
          <div role="status" aria-label={TEXTS.loading} className="absolute inset-0 flex items-center justify-center">
            <Loader2 aria-hidden className="size-6 animate-spin text-muted-foreground" />
          </div>
        )}
        {loaded.state === "failed" && (
          <div className="absolute inset-0 flex flex-col items-center justify-center gap-3 p-6 text-center">
            <p className="max-w-md text-sm text-muted-foreground">{loaded.error}</p>
            <button
              type="button"
              className="rounded-md border px-3 py-1.5 text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
              onClick={() => setAttempt((n) => n + 1)}
            >
              {TEXTS.retry}
            </button>
          </div>
        )}
        {loaded.state === "ready" && <PageFrame title={title} html={loaded.html} />}
      </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

/**
 * The page loaded from a blob: URL rather than written in as srcdoc: a
 * srcdoc document is always laid out in standards mode, and a page saved
 * without a doctype is meant for quirks mode, as a browser showed it. The
 * frame's empty sandbox still gives the document an opaque origin of its own
 * (no storage, no calls) and runs none of its scripts.
 */
function PageFrame({ title, html }: { title: string; html: string }) {
  const [src, setSrc] = useState<string | null>(null);
  useEffect(() => {
    const url = URL.createObjectURL(new Blob([readerDocument(html)], { type: "text/html;charset=utf-8" }));
    setSrc(url);
    return () => URL.revokeObjectURL(url);
  }, [html]);
  if (src === null) return null;
  return <iframe title={title} sandbox="" src={src} className="absolute inset-0 size-full border-0 bg-white" />;
}
