import { Search } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { getClient } from "../client/getClient";
import type { SearchHitDto } from "../client/types";
import { onOpenSearch } from "../shell/kit/intents";
import { useShell } from "../shell/kit/shellContext";
import { HIT_KINDS, reduceHits } from "./hits";
import { isSearchKey, stepSelection } from "./keys";
import { OverlayDialog } from "./OverlayDialog";
import { OverlayNote, OverlayRows } from "./OverlayRows";
import { announceOpen, onOverlayOpen } from "./overlaySignal";
import { useFocusReturn } from "./useFocusReturn";
import { useSearchHits } from "./useSearchHits";
import { useWindowKey } from "./useWindowKey";

/** Ctrl+F: one search over every kind of item, opening the chosen one in its module. */
export function GlobalSearch() {
  const [open, setOpen] = useState(false);
  const focus = useFocusReturn();

  const isOpen = useRef(open);
  isOpen.current = open;

  const show = () => {
    if (isOpen.current) return;
    isOpen.current = true;
    focus.remember();
    announceOpen("search");
    setOpen(true);
  };
  useWindowKey(isSearchKey, show);
  useEffect(() => onOpenSearch(show));
  useEffect(
    () =>
      onOverlayOpen((opened) => {
        if (opened !== "search") setOpen(false);
      }),
    [],
  );

  if (!open) return null;
  return (
    <SearchBox
      onClose={(giveFocusBack) => {
        if (!giveFocusBack) focus.keepAway();
        setOpen(false);
      }}
      onClosed={focus.closed}
    />
  );
}

const search = (query: string) => getClient().searchAll(query);

function SearchBox({ onClose, onClosed }: { onClose(giveFocusBack: boolean): void; onClosed(): void }) {
  const { visible, openModule } = useShell();
  const [text, setText] = useState("");
  const [chosen, setChosen] = useState<number | null>(null);
  const answer = useSearchHits(text, search);
  const hits = reduceHits(
    answer.hits,
    visible.map((m) => m.id),
  );
  const selected = hits.length === 0 ? -1 : Math.min(chosen ?? 0, hits.length - 1);

  useEffect(() => setChosen(null), [answer]);

  const choose = (hit: SearchHitDto) => {
    const kind = HIT_KINDS[hit.kind];
    onClose(false);
    openModule(kind.moduleId, { preferExisting: true, pending: kind.intent(hit) });
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      if (hits.length > 0) setChosen(stepSelection(selected, hits.length, e.key === "ArrowDown" ? 1 : -1));
    } else if (e.key === "Enter" && !e.nativeEvent.isComposing) {
      e.preventDefault();
      if (selected >= 0) choose(hits[selected]);
    }
  };

  const rowId = (i: number) => `search-row-${i}`;
  const blank = text.trim() === "";
  return (
    <OverlayDialog
      label="Search everywhere"
      icon={Search}
      placeholder="Search everywhere…"
      value={text}
      onValueChange={setText}
      onInputKeyDown={onKeyDown}
      activeId={selected >= 0 ? rowId(selected) : undefined}
      onDismiss={() => onClose(true)}
      onClosed={onClosed}
    >
      {hits.length > 0 ? (
        <OverlayRows
          label="Results"
          rows={hits}
          selected={selected}
          rowId={rowId}
          onHover={setChosen}
          onChoose={(i) => choose(hits[i])}
          rowHeight={52}
          render={(hit) => <HitRow hit={hit} />}
        />
      ) : blank ? (
        <OverlayNote>Search tasks, events, pages, projects, email and notes</OverlayNote>
      ) : (
        answer.answeredFor === text && <OverlayNote>No results.</OverlayNote>
      )}
    </OverlayDialog>
  );
}

function HitRow({ hit }: { hit: SearchHitDto }) {
  const kind = HIT_KINDS[hit.kind];
  const Icon = kind.icon;
  const title = hit.title || "Untitled";
  const snippet = hit.snippet && hit.snippet !== hit.title ? hit.snippet : null;
  return (
    <>
      <Icon aria-hidden className="size-4 shrink-0 text-muted-foreground" />
      <span className="min-w-0 flex-1">
        <span className="block truncate">{title}</span>
        {snippet && <span className="block truncate text-xs text-muted-foreground">{snippet}</span>}
      </span>
      <span className="max-w-[40%] shrink-0 truncate text-xs text-muted-foreground">{hit.context || kind.label}</span>
    </>
  );
}
