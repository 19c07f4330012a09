import { Fragment, type ReactNode } from "react";
import { storeFlags } from "../client/bridge";
import type { CalyraClient } from "../client/client";
import { DOCS_ROOT, DOWNLOAD_PAGE_URL, PRIVACY_URL, SITE_DOMAIN, SITE_URL, TERMS_URL } from "../client/config";
import { ExternalLink } from "../client/links";
import { detectRuntime } from "../client/platform";
import * as T from "./texts";

/** The web edition's own download page; the desktop program links to the hosted one. */
function downloadUrl(): string {
  if (detectRuntime() !== "web") return DOWNLOAD_PAGE_URL;
  return `${window.location.origin}${window.location.pathname}#/download`;
}

const linkClass = "hover:text-foreground hover:underline focus-visible:outline-2 focus-visible:outline-ring";

export function AboutSection({ client }: { client: CalyraClient }) {
  const msStore = storeFlags().msStore;
  const review = client.capabilities.storeReviewUrl;
  const items: ReactNode[] = [
    <span key="version">
      {T.PRODUCT_VERSION}
      {msStore && T.MS_STORE}
    </span>,
    <ExternalLink key="download" href={downloadUrl()} className={linkClass}>
      {T.DOWNLOAD}
    </ExternalLink>,
    <ExternalLink key="help" href={DOCS_ROOT} className={linkClass}>
      {T.HELP}
    </ExternalLink>,
  ];
  if (review) {
    items.push(
      <ExternalLink key="rate" href={review} className={linkClass}>
        {T.RATE}
      </ExternalLink>,
    );
  }
  items.push(
    <ExternalLink key="site" href={SITE_URL} className={linkClass}>
      {SITE_DOMAIN}
    </ExternalLink>,
    <ExternalLink key="terms" href={TERMS_URL} className={linkClass}>
      {T.TERMS}
    </ExternalLink>,
    <ExternalLink key="privacy" href={PRIVACY_URL} className={linkClass}>
      {T.PRIVACY}
    </ExternalLink>,
  );
  return (
    <footer className="flex flex-wrap gap-x-2 gap-y-1 border-t pt-4 text-xs text-muted-foreground">
      {items.map((item, i) => (
        <Fragment key={i}>
          {i > 0 && <span aria-hidden>·</span>}
          {item}
        </Fragment>
      ))}
    </footer>
  );
}
