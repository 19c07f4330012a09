// The popover that writes a reference for the user: first a page, then one
// of its variables. Its keys stay inside it, like the source editor's.
import { ArrowLeft } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import type { NotePageDto } from "../../client/types";
import { PageIcon } from "../PageIcon";
import { pageTitle } from "../texts";
import { BUILTIN_NAMES, buildPageScope } from "./evaluate";
import { noteBlockRowsCache } from "./rowsCache";
import { pickerGroups, WIDGET_TEXTS } from "./texts";

export function ReferencePicker({
  pages,
  pageUuid,
  version,
  onChoose,
  onClose,
}: {
  pages: readonly NotePageDto[];
  pageUuid: string;
  /** the row cache's version: variables show once the chosen page's rows arrive */
  version: number;
  onChoose: (page: NotePageDto, name: string) => void;
  onClose: () => void;
}) {
  const [page, setPage] = useState<NotePageDto | null>(null);
  const [query, setQuery] = useState("");
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), [page]);

  const groups = useMemo(() => pickerGroups(pages, pageUuid, query), [pages, pageUuid, query]);
  const variables = useMemo(() => {
    if (!page) return null;
    const rows = noteBlockRowsCache.getRows(page.uuid);
    if (!rows) return null;
    const q = query.toLowerCase();
    const names = [...buildPageScope(page.uuid, rows).definitions.values()].map((d) => d.raw).sort((a, b) => a.localeCompare(b));
    return { names: names.filter((n) => n.toLowerCase().includes(q)), builtins: BUILTIN_NAMES.filter((n) => n.includes(q)) };
    // the version stands for the cached rows read here
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [page, query, version]);

  const choosePage = (p: NotePageDto) => {
    setPage(p);
    setQuery("");
  };

  const onKeyDown = (e: React.KeyboardEvent) => {
    e.stopPropagation();
    if (e.key === "Escape") {
      e.preventDefault();
      if (page) {
        setPage(null);
        setQuery("");
      } else onClose();
    } else if (e.key === "Enter") {
      e.preventDefault();
      if (!page) {
        const first = groups[0]?.pages[0];
        if (first) choosePage(first);
      } else if (variables) {
        const first = variables.names[0] ?? variables.builtins[0];
        if (first) onChoose(page, first);
      }
    }
  };

  const item = "flex w-full items-center gap-2 rounded px-2 py-1 text-left text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring";
  const heading = "px-2 pt-2 pb-1 text-xs font-medium text-muted-foreground";
  return (
    <div role="dialog" aria-label={WIDGET_TEXTS.pickerLabel} className="notes-widget-picker" onKeyDown={onKeyDown}>
      <div className="flex items-center gap-1 border-b border-border p-1">
        {page && (
          <button type="button" className="inline-flex size-7 shrink-0 items-center justify-center rounded hover:bg-accent" aria-label={WIDGET_TEXTS.backToPages} title={WIDGET_TEXTS.backToPages} onClick={() => setPage(null)}>
            <ArrowLeft aria-hidden className="size-4" />
          </button>
        )}
        <input
          ref={input}
          value={query}
          onChange={(e) => setQuery(e.target.value)}
          placeholder={page ? WIDGET_TEXTS.variablePlaceholder(pageTitle(page.title)) : WIDGET_TEXTS.pagePlaceholder}
          aria-label={page ? WIDGET_TEXTS.variablePlaceholder(pageTitle(page.title)) : WIDGET_TEXTS.pagePlaceholder}
          className="min-w-0 flex-1 bg-transparent px-2 py-1 text-sm outline-none"
          spellCheck={false}
        />
      </div>
      <div className="max-h-64 overflow-y-auto p-1">
        {!page &&
          (groups.length === 0 ? (
            <div className="px-2 py-1 text-sm text-muted-foreground">{WIDGET_TEXTS.noPages}</div>
          ) : (
            groups.map((g) => (
              <div key={g.label} role="group" aria-label={g.label}>
                <div role="heading" aria-level={3} className={heading}>{g.label}</div>
                {g.pages.map((p) => (
                  <button key={p.uuid} type="button" className={item} onClick={() => choosePage(p)}>
                    {p.icon && <PageIcon page={p} />}
                    <span className="truncate">{pageTitle(p.title)}</span>
                  </button>
                ))}
              </div>
            ))
          ))}
        {page &&
          (variables === null ? (
            <div className="px-2 py-1 text-sm text-muted-foreground">{WIDGET_TEXTS.loadingVariables}</div>
          ) : (
            <>
              {variables.names.length === 0 ? (
                <div className="px-2 py-1 text-sm text-muted-foreground">{WIDGET_TEXTS.noVariables}</div>
              ) : (
                variables.names.map((n) => (
                  <button key={n} type="button" className={`${item} font-mono`} onClick={() => onChoose(page, n)}>
                    {n}
                  </button>
                ))
              )}
              {variables.builtins.length > 0 && <div role="heading" aria-level={3} className={heading}>{WIDGET_TEXTS.builtins}</div>}
              {variables.builtins.map((n) => (
                <button key={n} type="button" className={`${item} font-mono`} onClick={() => onChoose(page, n)}>
                  {n}
                </button>
              ))}
            </>
          ))}
      </div>
    </div>
  );
}
