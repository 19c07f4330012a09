// What the note search lists: pages found by a tag's name at once, then the
// text hits reduced to one per page.

export interface TagMatch<P> {
  page: P;
  tagName: string;
  tagColor: string | null;
}

export interface SearchTag {
  uuid: string;
  name: string;
  color: string | null;
}

/**
 * For each tag whose name holds the trimmed, lower-cased query (in tag
 * order), each page carrying it that exists and is not listed yet.
 */
export function tagMatches<P extends { uuid: string }>(
  query: string,
  tags: readonly SearchTag[],
  pageTags: readonly { pageUuid: string; tagUuid: string }[],
  pages: readonly P[],
): TagMatch<P>[] {
  const q = query.trim().toLowerCase();
  if (q === "") return [];
  const byUuid = new Map(pages.map((p) => [p.uuid, p] as const));
  const listed = new Set<string>();
  const out: TagMatch<P>[] = [];
  for (const tag of tags) {
    if (!tag.name.toLowerCase().includes(q)) continue;
    for (const link of pageTags) {
      if (link.tagUuid !== tag.uuid || listed.has(link.pageUuid)) continue;
      const page = byUuid.get(link.pageUuid);
      if (!page) continue;
      listed.add(page.uuid);
      out.push({ page, tagName: tag.name, tagColor: tag.color });
    }
  }
  return out;
}

/**
 * One hit per page, the one with the smallest rank (the first on ties),
 * sorted by rank; pages in `skip` (listed by a tag already) are left out.
 */
export function bestHitPerPage<H extends { pageUuid: string; rank: number }>(hits: readonly H[], skip: ReadonlySet<string> = new Set()): H[] {
  const best = new Map<string, H>();
  for (const hit of hits) {
    if (skip.has(hit.pageUuid)) continue;
    const known = best.get(hit.pageUuid);
    if (!known || hit.rank < known.rank) best.set(hit.pageUuid, hit);
  }
  // a stable sort keeps the earlier page first among equal ranks
  return [...best.values()].sort((x, y) => x.rank - y.rank);
}

/** The shortcut shown for the search: "⌘K" on a Mac, else "Ctrl+K". */
export const searchShortcut = (platform: string): string => (/mac/i.test(platform) ? "⌘K" : "Ctrl+K");
