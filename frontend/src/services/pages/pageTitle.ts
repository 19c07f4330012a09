// How a saved page is named and where it points: the display title that
// rows, sheets and the reader show, the host label under a row, the favicon
// candidates, and which addresses may be handed to the system's opener.
// Shared by the reading module and the agenda.

const SCHEME = /^[a-z][a-z0-9+.-]*:\/\//i;
const EXTENSION = /\.(html?|php|aspx?|jsp|md|txt)$/i;
const FILLER = new Set(["index", "home", "default"]);

function parse(url: string): URL | null {
  try {
    return new URL(url.trim());
  } catch {
    return null;
  }
}

const withoutWww = (host: string) => host.replace(/^www\./i, "");

function isPlaceholder(title: string, url: string): boolean {
  const t = title.trim();
  const u = url.trim();
  return t === "" || t.toLowerCase() === u.toLowerCase() || SCHEME.test(t);
}

function segmentWords(segment: string): string {
  let text = segment;
  try {
    text = decodeURIComponent(segment);
  } catch {
    // a broken escape: the segment is read as written
  }
  return text.replace(EXTENSION, "").replace(/[_+-]+/g, " ").replace(/\s+/g, " ").trim();
}

/** The name a page is shown under: its own title, or one made from its address when the title is only a placeholder. */
export function displayTitle(page: { title: string; url: string }): string {
  const { title, url } = page;
  if (!isPlaceholder(title, url)) return title;
  const parsed = parse(url);
  if (!parsed) return title.trim() !== "" ? title : url;
  const segments = parsed.pathname.split("/").filter((s) => s !== "");
  for (let i = segments.length - 1; i >= 0; i--) {
    const words = segmentWords(segments[i]);
    if (words !== "" && !FILLER.has(words.toLowerCase()) && !/^\d+$/.test(words)) return words;
  }
  return parsed.hostname === "" ? url : withoutWww(parsed.hostname);
}

/** The page's host name without a leading "www.", or null when the address does not parse. */
export function hostLabel(url: string): string | null {
  const parsed = parse(url);
  return parsed ? withoutWww(parsed.hostname) : null;
}

// Only images the web view fetches itself; any other scheme stays unloaded.
const IMAGE_SOURCE = /^(https?:|data:image\/)/i;

/** The favicon addresses to try in order: the page's own, then its site's "/favicon.ico". */
export function faviconCandidates(page: { favicon: string | null; url: string }): string[] {
  const parsed = parse(page.url);
  const site = parsed && /^https?:$/.test(parsed.protocol) ? `${parsed.origin}/favicon.ico` : "";
  return [page.favicon?.trim() ?? "", site].filter((c, i, all) => c !== "" && IMAGE_SOURCE.test(c) && all.indexOf(c) === i);
}

/**
 * The address to hand to the system's opener, or null when it must not be
 * opened: only web addresses go out, since the opener would launch a file,
 * a custom scheme or a path with whatever program claims it. A text without
 * a scheme (as typed: "example.com/post") is taken as an https address.
 */
export function openableUrl(text: string): string | null {
  const t = text.trim();
  if (t === "" || /\s/.test(t) || /^[/\\~.]/.test(t)) return null;
  const hasScheme = /^[a-z][a-z0-9+.-]*:/i.test(t) && !/^[^:/]+:\d+(\/|$)/.test(t);
  const candidate = hasScheme ? t : `https://${t}`;
  const parsed = parse(candidate);
  if (!parsed || (parsed.protocol !== "http:" && parsed.protocol !== "https:") || parsed.hostname === "") return null;
  return parsed.href === `${candidate}/` ? candidate : parsed.href;
}
