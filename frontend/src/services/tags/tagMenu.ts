// What the tag menu shows for the text typed, and what Enter does.

export interface TagLike {
  uuid: string;
  name: string;
}

export type TagMenuMode = "toggle" | "pick";

export interface TagMenuView<T extends TagLike> {
  /** the shown tags, in tag order */
  shown: T[];
  /** the tag whose name is the query, whether shown or not */
  exact: T | null;
  /** the name a creation would take (the trimmed text as typed), or null when none is offered */
  createName: string | null;
}

/**
 * The rows for `text`: the tags whose lower-cased name contains the trimmed,
 * lower-cased text (in pick mode without the assigned ones), and creation
 * when the text is not blank and no tag has exactly that name.
 */
export function tagMenuView<T extends TagLike>(tags: readonly T[], assigned: ReadonlySet<string>, text: string, mode: TagMenuMode): TagMenuView<T> {
  const query = text.trim().toLowerCase();
  const shown = tags.filter((t) => t.name.toLowerCase().includes(query) && (mode === "toggle" || !assigned.has(t.uuid)));
  const exact = query === "" ? null : (tags.find((t) => t.name.toLowerCase() === query) ?? null);
  return { shown, exact, createName: query !== "" && !exact ? text.trim() : null };
}

export type EnterChoice<T> = { kind: "choose"; tag: T } | { kind: "create"; name: string } | null;

/**
 * What Enter does: the shown tag named exactly as typed first (never a longer
 * name that merely contains it); else, with tags shown and nothing to
 * create, the first shown tag; else the exact tag when it is not assigned;
 * else creation when offered; else nothing.
 */
export function enterChoice<T extends TagLike>(view: TagMenuView<T>, assigned: ReadonlySet<string>): EnterChoice<T> {
  const exactShown = view.exact && view.shown.includes(view.exact) ? view.exact : null;
  if (exactShown) return { kind: "choose", tag: exactShown };
  if (view.shown.length > 0 && view.createName === null) return { kind: "choose", tag: view.shown[0] };
  if (view.exact && !assigned.has(view.exact.uuid)) return { kind: "choose", tag: view.exact };
  if (view.createName !== null) return { kind: "create", name: view.createName };
  return null;
}
