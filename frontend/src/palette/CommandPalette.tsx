import { Check, Terminal } from "lucide-react";
import { useEffect, useMemo, useState, type KeyboardEvent } from "react";
import { useNavigate } from "react-router";
import { getClient } from "../client/getClient";
import type { NoteTagDto } from "../client/types";
import { errorText } from "../client/errorText";
import { docsUrl, ExternalLink } from "../client/links";
import { alertBox } from "../services/dialogs";
import { keptByField } from "../services/ownCtrlSpace";
import { useNoteTags, useViewFilter } from "../services/tags";
import { openSearch } from "../shell/kit/intents";
import { useShell } from "../shell/kit/shellContext";
import { startGuidedTour } from "../shell/tour";
import { DOCS_KEYBOARD } from "../shell/tour/texts";
import { fixedCommands, paletteView, tagCommands, type PaletteCommand } from "./commands";
import { addInboxTodo, captureInboxNote } from "./inbox";
import { isPaletteKey, stepSelection } from "./keys";
import { OverlayDialog } from "./OverlayDialog";
import { OverlayNote, OverlayRows } from "./OverlayRows";
import { announceOpen, onOverlayOpen } from "./overlaySignal";
import { useFocusReturn } from "./useFocusReturn";
import { useWindowKey } from "./useWindowKey";

// A capture the user typed must not vanish silently: its failure is shown.
const reported = (add: (text: string) => Promise<void>) => (text: string) =>
  add(text).catch((error: unknown) => alertBox(errorText(error)));

/** Ctrl+Space: short key sequences that go to a module, add to an Inbox or filter by tag. */
export function CommandPalette() {
  const [open, setOpen] = useState(false);
  const focus = useFocusReturn();
  // read while closed too, so "f" lists the tags the moment it opens
  const tags = useNoteTags();

  useWindowKey((e) => isPaletteKey(e) && !keptByField(e.target), () => {
    if (open) {
      setOpen(false);
      return;
    }
    focus.remember();
    announceOpen("palette");
    setOpen(true);
  });
  useEffect(
    () =>
      onOverlayOpen((opened) => {
        if (opened !== "palette") setOpen(false);
      }),
    [],
  );

  if (!open) return null;
  return (
    <PaletteBox
      tags={tags}
      onClose={(giveFocusBack) => {
        if (!giveFocusBack) focus.keepAway();
        setOpen(false);
      }}
      onClosed={focus.closed}
    />
  );
}

interface PaletteBoxProps {
  tags: NoteTagDto[];
  onClose(giveFocusBack: boolean): void;
  onClosed(): void;
}

function PaletteBox({ tags, onClose, onClosed }: PaletteBoxProps) {
  const shell = useShell();
  const navigate = useNavigate();
  const { filter, setFilter } = useViewFilter();
  const [text, setText] = useState("");
  const [chosen, setChosen] = useState<number | null>(null);
  const [compose, setCompose] = useState<PaletteCommand | null>(null);

  const client = getClient();
  const fixed = fixedCommands(shell.visible, {
    goTo: (m) => navigate(m.path),
    openSearch,
    toggleSplit: shell.toggleSplit,
    startTour: startGuidedTour,
    newNote: () => shell.openModule("notes", { preferExisting: true, pending: { kind: "notes:new-page" } }),
    addTodo: reported((t) => addInboxTodo(client, t)),
    captureNote: reported((t) => captureInboxNote(client, t)),
  });
  const filters = useMemo(() => tagCommands(tags, filter, setFilter), [tags, filter, setFilter]);
  const view = paletteView(
    text,
    fixed,
    filters,
    shell.visible.map((m) => m.id),
  );
  const rows = view.kind === "list" ? view.commands : [];
  // the tag list can shrink under a choice made before
  const selected = view.kind !== "list" ? -1 : chosen !== null && chosen < rows.length ? chosen : view.preselected;

  const changeText = (next: string) => {
    setText(next);
    setChosen(null);
  };

  const runCommand = (command: PaletteCommand) => {
    const { action } = command;
    if (action.type === "expand") changeText(action.text);
    else if (action.type === "compose") {
      setCompose(command);
      changeText("");
    } else {
      onClose(command.keepFocus ?? false);
      action.run();
    }
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (compose) {
      if (e.key !== "Enter" || e.nativeEvent.isComposing) return;
      e.preventDefault();
      const typed = text.trim();
      onClose(false);
      if (typed !== "" && compose.action.type === "compose") void compose.action.submit(typed);
      return;
    }
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      if (rows.length > 0) setChosen(stepSelection(selected, rows.length, e.key === "ArrowDown" ? 1 : -1));
    } else if (e.key === "Enter" && !e.nativeEvent.isComposing) {
      e.preventDefault();
      if (selected >= 0) runCommand(rows[selected]);
    }
  };

  const rowId = (i: number) => `palette-row-${i}`;
  return (
    <OverlayDialog
      label="Command overlay"
      icon={compose?.icon ?? Terminal}
      placeholder={compose?.action.type === "compose" ? compose.action.placeholder : "Type a command…"}
      value={text}
      onValueChange={changeText}
      onInputKeyDown={onKeyDown}
      activeId={!compose && selected >= 0 ? rowId(selected) : undefined}
      onDismiss={() => {
        if (compose) {
          setCompose(null);
          changeText("");
        } else onClose(true);
      }}
      onClosed={onClosed}
    >
      {compose ? (
        <div className="flex items-center justify-between gap-3 px-4 py-3 text-sm">
          <span className="font-medium">{compose.label}</span>
          <span className="text-muted-foreground">Enter to add · Esc to go back</span>
        </div>
      ) : (
        <>
          {view.kind === "hint" && <OverlayNote>Type a command — ? lists all</OverlayNote>}
          {view.kind === "unknown" && <OverlayNote>Unknown command — type ? to list commands</OverlayNote>}
          {view.kind === "list" && (
            <OverlayRows
              label="Commands"
              rows={rows}
              selected={selected}
              rowId={rowId}
              onHover={setChosen}
              onChoose={(i) => runCommand(rows[i])}
              rowHeight={36}
              render={(command) => <CommandRow command={command} />}
            />
          )}
          <div className="border-t px-4 py-2 text-xs">
            <ExternalLink href={docsUrl(DOCS_KEYBOARD)} className="rounded-sm text-muted-foreground hover:text-foreground hover:underline focus-visible:outline-2 focus-visible:outline-ring">
              Full keyboard reference
            </ExternalLink>
          </div>
        </>
      )}
    </OverlayDialog>
  );
}

function CommandRow({ command }: { command: PaletteCommand }) {
  const Icon = command.icon;
  return (
    <>
      {command.dot !== undefined ? (
        <span aria-hidden className="mx-0.5 size-3 shrink-0 rounded-full" style={{ background: command.dot }} />
      ) : (
        Icon && <Icon aria-hidden className="size-4 shrink-0 text-muted-foreground" />
      )}
      <span className="min-w-0 flex-1 truncate">{command.label}</span>
      {command.active && <Check aria-label="Active" className="size-4 shrink-0 text-primary" />}
      <kbd className="shrink-0 rounded border bg-muted px-1.5 py-0.5 font-mono text-xs text-muted-foreground">{command.input}</kbd>
    </>
  );
}
