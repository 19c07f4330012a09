// What the view filter lets through, for each kind of item. Each builder
// does its work once for its inputs (items, links, filter) and returns a test
// that answers with set lookups; while the filter is empty every test passes.

import type { ViewFilter } from "./viewFilter";
import { isEmptyFilter } from "./viewFilter";

export type TagSet = ReadonlySet<string>;
export type Pass<T> = (item: T) => boolean;

const NO_TAGS: TagSet = new Set();
const passAll = () => true;

export interface TagLink {
  entityKind: string;
  entityUuid: string;
  tagUuid: string;
}

export interface TreeNode {
  uuid: string;
  parentUuid: string | null;
}

/** The test of a set of tags: any excluded tag fails it; else it passes when nothing is included or one included tag is there. */
export function tagTest(filter: ViewFilter): (tags: TagSet) => boolean {
  const include = [...new Set(filter.include)];
  const exclude = [...new Set(filter.exclude)];
  return (tags) => !exclude.some((t) => tags.has(t)) && (include.length === 0 || include.some((t) => tags.has(t)));
}

/** Whether `tags` pass `filter`. */
export const matchesFilter = (tags: TagSet, filter: ViewFilter): boolean => tagTest(filter)(tags);

/** The tags of each entity of one kind. */
export function tagsByEntity(links: readonly TagLink[], kind: string): Map<string, Set<string>> {
  const map = new Map<string, Set<string>>();
  for (const link of links) {
    if (link.entityKind !== kind) continue;
    let set = map.get(link.entityUuid);
    if (!set) map.set(link.entityUuid, (set = new Set()));
    set.add(link.tagUuid);
  }
  return map;
}

function union(a: TagSet, b: TagSet): TagSet {
  if (a.size === 0) return b;
  if (b.size === 0) return a;
  const out = new Set(a);
  for (const t of b) out.add(t);
  return out;
}

/**
 * A lookup of each node's effective tags: its own and those of every node up
 * its parent chain. The walk stops at a parent not in the tree and at a node
 * met before on the same walk, so a loop of parent links ends (every node on
 * the loop then carries the whole loop's tags). Each node is worked out once.
 */
export function effectiveTags(nodes: readonly TreeNode[], own: ReadonlyMap<string, TagSet>): (uuid: string) => TagSet {
  const parent = new Map<string, string | null>();
  for (const n of nodes) parent.set(n.uuid, n.parentUuid);
  const memo = new Map<string, TagSet>();
  const ownOf = (u: string) => own.get(u) ?? NO_TAGS;

  const resolve = (start: string): TagSet => {
    const known = memo.get(start);
    if (known) return known;
    if (!parent.has(start)) return ownOf(start);
    const chain: string[] = [];
    const seen = new Map<string, number>();
    let at: string | null = start;
    let base: TagSet = NO_TAGS;
    while (at !== null && parent.has(at)) {
      const done = memo.get(at);
      if (done) {
        base = done;
        break;
      }
      const loopFrom = seen.get(at);
      if (loopFrom !== undefined) {
        // a loop: all its members share the tags of the whole loop
        let loopTags: TagSet = NO_TAGS;
        for (const u of chain.slice(loopFrom)) loopTags = union(loopTags, ownOf(u));
        for (const u of chain.slice(loopFrom)) memo.set(u, loopTags);
        chain.length = loopFrom;
        base = loopTags;
        break;
      }
      seen.set(at, chain.length);
      chain.push(at);
      at = parent.get(at) ?? null;
    }
    for (let i = chain.length - 1; i >= 0; i--) {
      base = union(ownOf(chain[i]), base);
      memo.set(chain[i], base);
    }
    return memo.get(start) ?? ownOf(start);
  };
  return resolve;
}

/**
 * The nodes a non-empty filter leaves visible: those whose tags pass, with
 * all their ancestors; null (no restriction) for an empty filter.
 */
export function visibleInTree(nodes: readonly TreeNode[], tagsOf: (uuid: string) => TagSet, filter: ViewFilter): Set<string> | null {
  if (isEmptyFilter(filter)) return null;
  const test = tagTest(filter);
  const parent = new Map<string, string | null>();
  for (const n of nodes) parent.set(n.uuid, n.parentUuid);
  const visible = new Set<string>();
  for (const n of nodes) {
    if (!test(tagsOf(n.uuid))) continue;
    let at: string | null = n.uuid;
    while (at !== null && parent.has(at) && !visible.has(at)) {
      visible.add(at);
      at = parent.get(at) ?? null;
    }
  }
  return visible;
}

const inSet = (visible: Set<string> | null): Pass<string> => (visible ? (uuid) => visible.has(uuid) : passAll);

// ---- the items of each module ----

export interface ListLike {
  id: number;
  uuid: string;
  parentId: number | null;
}

/** The todo lists as a tree keyed by uuid, and a lookup from list id to its effective tags. */
function listTags(lists: readonly ListLike[], links: readonly TagLink[]) {
  const uuidOf = new Map(lists.map((l) => [l.id, l.uuid] as const));
  const nodes = lists.map((l) => ({ uuid: l.uuid, parentUuid: l.parentId === null ? null : (uuidOf.get(l.parentId) ?? null) }));
  const effective = effectiveTags(nodes, tagsByEntity(links, "list"));
  return { nodes, effective, byId: (id: number) => (uuidOf.has(id) ? effective(uuidOf.get(id)!) : NO_TAGS) };
}

/** Tasks in the calendar and the agenda: their own tags and those of their list and its ancestor lists. */
export function taskPredicate(lists: readonly ListLike[], links: readonly TagLink[], filter: ViewFilter): Pass<{ uuid: string; listId: number }> {
  if (isEmptyFilter(filter)) return passAll;
  const test = tagTest(filter);
  const own = tagsByEntity(links, "task");
  const { byId } = listTags(lists, links);
  return (task) => test(union(own.get(task.uuid) ?? NO_TAGS, byId(task.listId)));
}

export interface SectionLike {
  id: number;
  uuid: string;
  listId: number;
}

/**
 * Tasks in the open todo list: their own tags with their section's (the
 * section's list's effective tags and the section's own), or with their
 * list's effective tags when they have no section.
 */
export function todoTaskPredicate(
  lists: readonly ListLike[],
  sections: readonly SectionLike[],
  links: readonly TagLink[],
  filter: ViewFilter,
): Pass<{ uuid: string; listId: number; sectionId: number | null }> {
  if (isEmptyFilter(filter)) return passAll;
  const test = tagTest(filter);
  const own = tagsByEntity(links, "task");
  const sectionTags = sectionTagSets(lists, sections, links);
  const { byId } = listTags(lists, links);
  return (task) => {
    const section = task.sectionId === null ? undefined : sectionTags.get(task.sectionId);
    // a task of a sub-list keeps its own list's tags when it sits in a section of the open list
    const context = section ? union(section, byId(task.listId)) : byId(task.listId);
    return test(union(own.get(task.uuid) ?? NO_TAGS, context));
  };
}

function sectionTagSets(lists: readonly ListLike[], sections: readonly SectionLike[], links: readonly TagLink[]) {
  const own = tagsByEntity(links, "section");
  const { byId } = listTags(lists, links);
  return new Map(sections.map((s) => [s.id, union(own.get(s.uuid) ?? NO_TAGS, byId(s.listId))] as const));
}

/** Sections in the open todo list: their own tags and their list's effective tags. */
export function sectionPredicate(
  lists: readonly ListLike[],
  sections: readonly SectionLike[],
  links: readonly TagLink[],
  filter: ViewFilter,
): Pass<{ id: number }> {
  if (isEmptyFilter(filter)) return passAll;
  const test = tagTest(filter);
  const sets = sectionTagSets(lists, sections, links);
  return (section) => test(sets.get(section.id) ?? NO_TAGS);
}

/** The todo list tree of the sidebar: the lists whose effective tags pass, with their ancestors (by uuid). */
export function listTreePredicate(lists: readonly ListLike[], links: readonly TagLink[], filter: ViewFilter): Pass<string> {
  if (isEmptyFilter(filter)) return passAll;
  const { nodes, effective } = listTags(lists, links);
  return inSet(visibleInTree(nodes, effective, filter));
}

/** Events: their own tags and their calendar's. */
export function eventPredicate(
  calendars: readonly { id: number; uuid: string }[],
  links: readonly TagLink[],
  filter: ViewFilter,
): Pass<{ uuid: string; calendarId: number }> {
  return ownAndContainer(calendars, links, filter, "event", "calendar", (e: { uuid: string; calendarId: number }) => e.calendarId);
}

/** Saved pages: their own tags and their reading list's. */
export function savedPagePredicate(
  readingLists: readonly { id: number; uuid: string }[],
  links: readonly TagLink[],
  filter: ViewFilter,
): Pass<{ uuid: string; readingListId: number }> {
  return ownAndContainer(readingLists, links, filter, "saved_page", "reading_list", (p: { uuid: string; readingListId: number }) => p.readingListId);
}

function ownAndContainer<T extends { uuid: string }>(
  containers: readonly { id: number; uuid: string }[],
  links: readonly TagLink[],
  filter: ViewFilter,
  kind: string,
  containerKind: string,
  containerOf: (item: T) => number,
): Pass<T> {
  if (isEmptyFilter(filter)) return passAll;
  const test = tagTest(filter);
  const own = tagsByEntity(links, kind);
  const containerTags = tagsByEntity(links, containerKind);
  const byId = new Map(containers.map((c) => [c.id, containerTags.get(c.uuid) ?? NO_TAGS] as const));
  return (item) => test(union(own.get(item.uuid) ?? NO_TAGS, byId.get(containerOf(item)) ?? NO_TAGS));
}

/** Items tested on their own tags alone: reading lists ("reading_list") and projects ("project"). */
export function ownTagsPredicate(kind: "reading_list" | "project", links: readonly TagLink[], filter: ViewFilter): Pass<{ uuid: string }> {
  if (isEmptyFilter(filter)) return passAll;
  const test = tagTest(filter);
  const own = tagsByEntity(links, kind);
  return (item) => test(own.get(item.uuid) ?? NO_TAGS);
}

/** The items of one project: tree visibility over their effective tags together with the project's tags (by uuid). */
export function projectItemPredicate(
  projectUuid: string,
  items: readonly TreeNode[],
  links: readonly TagLink[],
  filter: ViewFilter,
): Pass<string> {
  if (isEmptyFilter(filter)) return passAll;
  const projectTags = tagsByEntity(links, "project").get(projectUuid) ?? NO_TAGS;
  const effective = effectiveTags(items, tagsByEntity(links, "project_item"));
  return inSet(visibleInTree(items, (u) => union(effective(u), projectTags), filter));
}

/** Note pages: tree visibility over the page tree, each page carrying its page tags and its ancestors' (by uuid). */
export function notePagePredicate(
  pages: readonly TreeNode[],
  pageTags: readonly { pageUuid: string; tagUuid: string }[],
  filter: ViewFilter,
): Pass<string> {
  if (isEmptyFilter(filter)) return passAll;
  const own = new Map<string, Set<string>>();
  for (const link of pageTags) {
    let set = own.get(link.pageUuid);
    if (!set) own.set(link.pageUuid, (set = new Set()));
    set.add(link.tagUuid);
  }
  return inSet(visibleInTree(pages, effectiveTags(pages, own), filter));
}
