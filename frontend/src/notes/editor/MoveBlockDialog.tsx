import { useMemo, useRef, useState } from "react";
import type { NotePageDto } from "../../client/types";
import { ModalFrame } from "../../services/dialogs";
import { PageIcon } from "../PageIcon";
import { pageTitle } from "../texts";
import { moveTargets } from "./movePages";
import { EDITOR_TEXTS } from "./schema";

/** Chooses the page a block moves to. */
export function MoveBlockDialog({
  pages,
  currentUuid,
  onChoose,
  onClose,
}: {
  pages: readonly NotePageDto[];
  currentUuid: string;
  onChoose: (page: NotePageDto) => void;
  onClose: () => void;
}) {
  const [query, setQuery] = useState("");
  const input = useRef<HTMLInputElement>(null);
  const targets = useMemo(() => moveTargets(pages, currentUuid, query), [pages, currentUuid, query]);
  return (
    <ModalFrame
      label={EDITOR_TEXTS.moveDialog}
      onClose={onClose}
      className="max-w-md"
      onOpenAutoFocus={(e) => {
        e.preventDefault();
        input.current?.focus();
      }}
    >
      <div className="border-b px-4">
        <input
          ref={input}
          type="search"
          aria-label={EDITOR_TEXTS.moveDialog}
          placeholder={EDITOR_TEXTS.movePlaceholder}
          value={query}
          className="w-full bg-transparent py-3 text-sm outline-none"
          onChange={(e) => setQuery(e.target.value)}
        />
      </div>
      <ul aria-label="Pages" className="max-h-[50vh] overflow-y-auto p-1.5">
        {targets.length === 0 ? (
          <li className="px-3 py-2 text-sm text-muted-foreground">{EDITOR_TEXTS.noPages}</li>
        ) : (
          targets.map((page) => (
            <li key={page.uuid}>
              <button
                type="button"
                className="flex w-full items-center gap-2 rounded-md px-3 py-2 text-left text-sm outline-none hover:bg-accent focus-visible:bg-accent"
                onClick={() => onChoose(page)}
              >
                <PageIcon page={page} />
                <span className="truncate">{pageTitle(page.title)}</span>
              </button>
            </li>
          ))
        )}
      </ul>
    </ModalFrame>
  );
}
