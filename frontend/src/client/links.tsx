import type { MouseEvent, ReactNode } from "react";
import { DOCS_ROOT } from "./config";
import { getClient } from "./getClient";
import { detectRuntime } from "./platform";

/** The documentation address of `slug` ("" for the root), with a trailing "/". */
export function docsUrl(slug: string): string {
  const trimmed = slug.replace(/^\/+|\/+$/g, "");
  return trimmed === "" ? DOCS_ROOT : `${DOCS_ROOT}${trimmed}/`;
}

interface ExternalLinkProps {
  href: string;
  children: ReactNode;
  className?: string;
  title?: string;
  onClick?: (event: MouseEvent<HTMLAnchorElement>) => void;
}

/**
 * A link that opens in a new tab; inside the desktop window the address is
 * opened in the system's browser instead.
 */
export function ExternalLink({ href, children, className, title, onClick }: ExternalLinkProps) {
  const handleClick = (event: MouseEvent<HTMLAnchorElement>) => {
    onClick?.(event);
    if (detectRuntime() === "web") return;
    event.preventDefault();
    getClient()
      .openPageUrl(href)
      .catch(() => {});
  };
  return (
    <a href={href} target="_blank" rel="noopener" className={className} title={title} onClick={handleClick}>
      {children}
    </a>
  );
}

/** A link to a documentation page: the label (default "Learn how") followed by " →". */
export function DocsLink({ slug, label = "Learn how", className }: { slug: string; label?: string; className?: string }) {
  return (
    <ExternalLink href={docsUrl(slug)} className={className}>
      {label} →
    </ExternalLink>
  );
}
