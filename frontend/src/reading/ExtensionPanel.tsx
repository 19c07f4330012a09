import { useEffect, useRef, useState } from "react";
import { EXTENSION_STORE_LISTING, HOSTED_SERVER_HOST } from "../client/config";
import { DocsLink, ExternalLink } from "../client/links";
import { ModalFrame, ModalHeader } from "../services/dialogs";
import { COPIED_MS, EXTENSION_DOCS_SLUG, PANEL_TEXTS as T } from "./texts";

const Code = ({ children }: { children: string }) => <code className="rounded bg-muted px-1 py-0.5 font-mono text-[0.85em]">{children}</code>;
const EXTENSIONS_PAGE = "chrome://extensions";

/** How to get the browser extension: the web store, or an unpacked copy from a folder on disk. */
export function ExtensionPanel({
  canReveal,
  zipDownloadable,
  path,
  revealError,
  onReveal,
  onClose,
}: {
  canReveal: boolean;
  zipDownloadable: boolean;
  path: string | null;
  revealError: string | null;
  onReveal(): void;
  onClose(): void;
}) {
  const storeBox = useRef<HTMLDivElement>(null);
  const docs = <DocsLink slug={EXTENSION_DOCS_SLUG} label={T.docsLabel} className="text-primary hover:underline" />;
  return (
    <ModalFrame
      onClose={onClose}
      backdropClassName="items-center"
      className="max-w-lg space-y-4 p-5 text-sm"
      onOpenAutoFocus={(e) => {
        e.preventDefault();
        storeBox.current?.querySelector("a")?.focus();
      }}
    >
      <ModalHeader title={T.title} closeLabel={T.close} />
      <p className="text-muted-foreground">{T.intro}</p>
      <div ref={storeBox}>
        <ExternalLink
          href={EXTENSION_STORE_LISTING}
          className="inline-flex rounded-md bg-primary px-3 py-2 font-medium text-primary-foreground hover:opacity-90 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-ring"
        >
          {T.store}
        </ExternalLink>
      </div>
      <section className="space-y-3 border-t pt-4">
        <h3 className="font-semibold">{T.unpackedHeading}</h3>
        <p className="text-muted-foreground">
          {T.storeNoteStart}
          <Code>{HOSTED_SERVER_HOST}</Code>
          {T.storeNoteEnd}
        </p>
        {canReveal && path !== null ? (
          <UnpackedSteps path={path} />
        ) : canReveal ? (
          <button
            type="button"
            className="rounded-md border px-3 py-1.5 hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
            onClick={onReveal}
          >
            {T.reveal}
          </button>
        ) : zipDownloadable ? (
          <p>
            Download the extension zip from the download page, then load it in <Code>{EXTENSIONS_PAGE}</Code>. {docs}
          </p>
        ) : (
          <p>
            The extension is open source; the docs explain how to load an unpacked copy in <Code>{EXTENSIONS_PAGE}</Code>. {docs}
          </p>
        )}
        {revealError !== null && (
          <p role="alert" className="text-destructive">
            {revealError}
          </p>
        )}
      </section>
      <div className="flex justify-end border-t pt-4">
        <button
          type="button"
          className="rounded-md border px-4 py-1.5 font-medium hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
          onClick={onClose}
        >
          {T.done}
        </button>
      </div>
    </ModalFrame>
  );
}

function UnpackedSteps({ path }: { path: string }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);
  const copy = () => {
    navigator.clipboard?.writeText(path).then(
      () => setCopied(true),
      () => {},
    );
  };
  return (
    <>
      <ol className="list-decimal space-y-1 pl-5">
        <li>
          Open <Code>{EXTENSIONS_PAGE}</Code> and turn on <strong>Developer mode</strong> (top right).
        </li>
        <li>
          <strong>Drag the folder</strong> onto that page — or click <strong>Load unpacked</strong> and choose it.
        </li>
      </ol>
      <div className="flex items-center gap-2 rounded-md border bg-muted/40 p-2">
        <code title={path} className="min-w-0 flex-1 truncate font-mono text-xs">
          {path}
        </code>
        <button
          type="button"
          className="shrink-0 rounded-md border bg-background px-2 py-1 text-xs hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
          onClick={copy}
        >
          {copied ? T.copied : T.copyPath}
        </button>
      </div>
      <p className="text-muted-foreground">
        An unpacked install doesn't auto-update. After a Qirō update, click the extension's <strong>Reload</strong> in <Code>{EXTENSIONS_PAGE}</Code> to pick
        up the new version.
      </p>
    </>
  );
}
