import { Search } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import type { CalyraClient } from "../client/client";
import type { NotePageDto, NotePageTagDto, NoteSearchHitDto, NoteTagDto } from "../client/types";
import { TagDot } from "../services/tags";
import { ModalFrame } from "../services/dialogs";
import { bestHitPerPage, tagMatches } from "./search";
import { pageTitle, TEXTS } from "./texts";

const SEARCH_DELAY_MS = 150;

const resultClass =
  "flex w-full flex-col items-start gap-0.5 rounded-md px-3 py-2 text-left text-sm outline-none hover:bg-accent focus-visible:bg-accent";

/** The note search: pages by tag name at once, text hits a moment after typing stops. */
export function SearchDialog({
  client,
  pages,
  tags,
  pageTags,
  onChoose,
  onClose,
}: {
  client: CalyraClient;
  pages: readonly NotePageDto[];
  tags: readonly NoteTagDto[];
  pageTags: readonly NotePageTagDto[];
  onChoose: (uuid: string) => void;
  onClose: () => void;
}) {
  const [query, setQuery] = useState("");
  const [hits, setHits] = useState<NoteSearchHitDto[]>([]);
  const input = useRef<HTMLInputElement>(null);
  const latest = useRef(0);

  useEffect(() => {
    const ticket = ++latest.current;
    if (query.trim() === "") {
      setHits([]);
      return;
    }
    const timer = setTimeout(() => {
      client.searchNotes(query).then(
        (found) => ticket === latest.current && setHits(Array.isArray(found) ? found : []),
        () => ticket === latest.current && setHits([]),
      );
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [client, query]);

  const byTag = useMemo(() => tagMatches(query, tags, pageTags, pages), [query, tags, pageTags, pages]);
  const byText = useMemo(() => bestHitPerPage(hits, new Set(byTag.map((m) => m.page.uuid))), [hits, byTag]);
  const empty = query.trim() !== "" && byTag.length === 0 && byText.length === 0;

  return (
    <ModalFrame
      label={TEXTS.searchNotes}
      onClose={onClose}
      className="max-w-xl"
      onOpenAutoFocus={(e) => {
        e.preventDefault();
        input.current?.focus();
      }}
    >
      <div className="flex items-center gap-2 border-b px-4">
        <Search aria-hidden className="size-4 text-muted-foreground" />
        <input
          ref={input}
          type="search"
          aria-label={TEXTS.searchNotes}
          placeholder={TEXTS.searchPlaceholder}
          value={query}
          className="min-w-0 flex-1 bg-transparent py-3 text-sm outline-none"
          onChange={(e) => setQuery(e.target.value)}
        />
      </div>
      {(byTag.length > 0 || byText.length > 0 || empty) && (
        <ul aria-label="Results" className="max-h-[60vh] overflow-y-auto p-1.5">
          {byTag.map((match) => (
            <li key={`tag:${match.page.uuid}`}>
              <button type="button" className={resultClass} onClick={() => onChoose(match.page.uuid)}>
                <span className="font-medium">{pageTitle(match.page.title)}</span>
                <span className="flex items-center gap-1.5 text-xs text-muted-foreground">
                  <TagDot color={match.tagColor} />#{match.tagName}
                </span>
              </button>
            </li>
          ))}
          {byText.map((hit) => (
            <li key={`hit:${hit.pageUuid}`}>
              <button type="button" className={resultClass} onClick={() => onChoose(hit.pageUuid)}>
                <span className="font-medium">{pageTitle(hit.pageTitle)}</span>
                {hit.blockUuid !== null && hit.snippet && <span className="line-clamp-2 text-xs text-muted-foreground">{hit.snippet}</span>}
              </button>
            </li>
          ))}
          {empty && <li className="px-3 py-2 text-sm text-muted-foreground">{TEXTS.noResults}</li>}
        </ul>
      )}
    </ModalFrame>
  );
}
