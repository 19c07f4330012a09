// Folding sections under headings: which blocks a set of collapsed headings
// hides, and the per-page stored set.

export interface FoldBlock {
  id: string;
  type: string;
  props?: Record<string, unknown>;
}

export const foldsKey = (pageUuid: string): string => `qiro_notes_folds_${pageUuid}`;

/** A heading's level (1 when its prop is not a number); null for other blocks. */
export function headingLevel(block: FoldBlock): number | null {
  if (block.type !== "heading") return null;
  const level = block.props?.level;
  return typeof level === "number" ? level : 1;
}

/**
 * The blocks hidden by the collapsed headings, and the collapsed headings
 * that still count (a heading turned into a paragraph, or one gone, drops out).
 * A collapsed heading inside a hidden section stays valid but opens nothing.
 */
export function foldState(blocks: readonly FoldBlock[], collapsed: ReadonlySet<string>): { hidden: Set<string>; valid: Set<string> } {
  const hidden = new Set<string>();
  const valid = new Set<string>();
  let open: number | null = null;
  for (const block of blocks) {
    const level = headingLevel(block);
    if (open !== null && level !== null && level <= open) open = null;
    if (open !== null) {
      hidden.add(block.id);
      if (level !== null && collapsed.has(block.id)) valid.add(block.id);
    } else if (level !== null && collapsed.has(block.id)) {
      valid.add(block.id);
      open = level;
    }
  }
  return { hidden, valid };
}

/**
 * The collapsed headings to open so that `target` shows: the outermost one
 * hiding it each time, until nothing hides it.
 */
export function unfoldFor(blocks: readonly FoldBlock[], collapsed: ReadonlySet<string>, target: string): Set<string> {
  const next = new Set(collapsed);
  for (;;) {
    const { hidden } = foldState(blocks, next);
    if (!hidden.has(target)) return next;
    // the outermost collapsed heading above the target that is itself shown
    let outer: string | null = null;
    for (const block of blocks) {
      if (block.id === target) break;
      if (!hidden.has(block.id) && next.has(block.id) && headingLevel(block) !== null) outer = block.id;
    }
    if (outer === null) return next;
    next.delete(outer);
  }
}

export function readFolds(pageUuid: string): Set<string> {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(foldsKey(pageUuid)) ?? "[]");
    return new Set(Array.isArray(parsed) ? parsed.filter((id): id is string => typeof id === "string") : []);
  } catch {
    return new Set();
  }
}

export function writeFolds(pageUuid: string, folds: ReadonlySet<string>): void {
  try {
    if (folds.size === 0) localStorage.removeItem(foldsKey(pageUuid));
    else localStorage.setItem(foldsKey(pageUuid), JSON.stringify([...folds]));
  } catch {
    // storage refused (private mode, full): folds last until the page is left
  }
}

const cssIdent = (id: string) => id.replace(/["\\]/g, "\\$&");

/** The style rules that hide the folded sections and mark the collapsed headings. */
export function foldCss(hidden: ReadonlySet<string>, collapsed: ReadonlySet<string>): string {
  const rules: string[] = [];
  if (hidden.size > 0) {
    const selectors = [...hidden].map((id) => `.notes-editor .bn-block-outer[data-id="${cssIdent(id)}"]`);
    rules.push(`${selectors.join(",\n")} { display: none; }`);
  }
  for (const id of collapsed) {
    rules.push(
      `.notes-editor .bn-block-outer[data-id="${cssIdent(id)}"] > .bn-block > .bn-block-content::after { content: " (…)"; opacity: 0.45; font-size: 0.8em; }`,
    );
  }
  return rules.join("\n");
}
