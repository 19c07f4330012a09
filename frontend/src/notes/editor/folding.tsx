// Folding of sections under headings: the hidden set kept in step with the
// document, the style element that hides them, and the gutter's chevrons.
import { ChevronRight } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import { foldCss, foldState, headingLevel, readFolds, unfoldFor, writeFolds, type FoldBlock } from "./folds";
import { EDITOR_TEXTS, type NotesEditorInstance } from "./schema";

interface Heading {
  id: string;
  level: number;
  collapsed: boolean;
}

const summary = (editor: NotesEditorInstance): FoldBlock[] => editor.document.map((b) => ({ id: b.id, type: b.type, props: b.props as Record<string, unknown> }));

/** `after`, or `before` when the two have the same blocks, types and heading levels in the same order. */
function sameOutline(before: FoldBlock[], after: FoldBlock[]): FoldBlock[] {
  if (before.length !== after.length) return after;
  for (let i = 0; i < after.length; i++) {
    if (before[i].id !== after[i].id || before[i].type !== after[i].type || headingLevel(before[i]) !== headingLevel(after[i])) return after;
  }
  return before;
}

/** The top-level block holding the text cursor. */
function cursorTopBlock(editor: NotesEditorInstance): string | null {
  try {
    let block = editor.getTextCursorPosition().block;
    for (let parent = editor.getParentBlock(block); parent; parent = editor.getParentBlock(block)) block = parent;
    return block.id;
  } catch {
    return null;
  }
}

export function useFolds(editor: NotesEditorInstance, pageUuid: string) {
  const [collapsed, setCollapsed] = useState(() => readFolds(pageUuid));
  const [blocks, setBlocks] = useState(() => summary(editor));
  // typing changes no block's id, type or level: the page, its folds and
  // gutter are not drawn again for each key (a text edit that moves a
  // heading down changes the editor's height, which the gutter observes)
  useEffect(() => editor.onChange(() => setBlocks((before) => sameOutline(before, summary(editor)))), [editor]);
  const { hidden, valid } = useMemo(() => foldState(blocks, collapsed), [blocks, collapsed]);

  const store = useCallback(
    (next: Set<string>) => {
      setCollapsed(next);
      writeFolds(pageUuid, next);
    },
    [pageUuid],
  );
  // a heading that is gone, or no longer a heading, leaves the stored set
  useEffect(() => {
    if (valid.size < collapsed.size) store(valid);
  }, [valid, collapsed, store]);

  const latest = useRef({ blocks, collapsed, hidden });
  latest.current = { blocks, collapsed, hidden };
  useEffect(
    () =>
      editor.onSelectionChange(() => {
        const id = cursorTopBlock(editor);
        const now = latest.current;
        if (id !== null && now.hidden.has(id)) store(unfoldFor(now.blocks, now.collapsed, id));
      }),
    [editor, store],
  );

  const headings = useMemo<Heading[]>(
    () =>
      blocks.flatMap((b) => {
        const level = headingLevel(b);
        return level === null || hidden.has(b.id) ? [] : [{ id: b.id, level, collapsed: valid.has(b.id) }];
      }),
    [blocks, hidden, valid],
  );
  const toggle = useCallback(
    (id: string) => {
      const next = new Set(latest.current.collapsed);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      store(next);
    },
    [store],
  );
  return { css: foldCss(hidden, valid), headings, toggle, blocks };
}

/** The chevrons beside the headings, placed by measuring the headings' elements. */
export function FoldGutter({
  container,
  headings,
  toggle,
  version,
}: {
  container: RefObject<HTMLDivElement | null>;
  headings: readonly Heading[];
  toggle: (id: string) => void;
  /** changes with every change of the outline (blocks added, moved, retyped), so the chevrons follow moved headings */
  version: unknown;
}) {
  const [tops, setTops] = useState<Record<string, number>>({});
  const frame = useRef(0);
  const ids = headings.map((h) => h.id).join(" ");

  const measure = useCallback(() => {
    if (frame.current) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = 0;
      const box = container.current;
      if (!box) return;
      const origin = box.getBoundingClientRect();
      const next: Record<string, number> = {};
      for (const id of ids === "" ? [] : ids.split(" ")) {
        const outer = box.querySelector(`.bn-block-outer[data-id="${CSS.escape(id)}"]`);
        const content = outer?.querySelector(":scope > .bn-block > .bn-block-content") ?? outer?.querySelector(".bn-block-content");
        if (!content) continue;
        const rect = content.getBoundingClientRect();
        next[id] = rect.top - origin.top + box.scrollTop + Math.min(rect.height, 48) / 2 - 9;
      }
      setTops(next);
    });
  }, [container, ids]);

  useLayoutEffect(() => {
    measure();
  }, [measure, version]);
  useEffect(() => {
    const box = container.current;
    if (!box) return;
    const observer = new ResizeObserver(measure);
    observer.observe(box);
    const editable = box.querySelector(".bn-editor");
    if (editable) observer.observe(editable);
    return () => {
      observer.disconnect();
      cancelAnimationFrame(frame.current);
      frame.current = 0;
    };
  }, [container, measure]);

  return (
    <div className="notes-fold-gutter">
      {headings.map((h) =>
        tops[h.id] === undefined ? null : (
          <button
            key={h.id}
            type="button"
            className={`notes-fold-chevron${h.collapsed ? " notes-fold-chevron-collapsed" : ""}`}
            style={{ top: tops[h.id] }}
            title={h.collapsed ? EDITOR_TEXTS.expand : EDITOR_TEXTS.collapse}
            aria-label={h.collapsed ? EDITOR_TEXTS.expand : EDITOR_TEXTS.collapse}
            aria-expanded={!h.collapsed}
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => toggle(h.id)}
          >
            <ChevronRight aria-hidden width={12} height={12} />
          </button>
        ),
      )}
    </div>
  );
}
