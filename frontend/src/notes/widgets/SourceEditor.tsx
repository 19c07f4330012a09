// The text area a widget's program is written in, with the reference picker
// and the hints for referenced pages that were renamed since.
import { AtSign } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import type { NotePageDto } from "../../client/types";
import { pageTitle } from "../texts";
import { parseBindings } from "./evaluate";
import { ReferencePicker } from "./ReferencePicker";
import { WIDGET_TEXTS } from "./texts";
import { keyToken, referenceKey, renameHints, renameReferences } from "./widgets";

export function SourceEditor({
  source,
  bindings,
  pages,
  pageUuid,
  version,
  autoFocus,
  onCommit,
  onCancel,
}: {
  source: string;
  bindings: string;
  pages: readonly NotePageDto[];
  pageUuid: string;
  version: number;
  autoFocus: boolean;
  onCommit: (text: string, picked: Record<string, string>) => void;
  onCancel: () => void;
}) {
  const [text, setText] = useState(source);
  const [picked, setPicked] = useState<Record<string, string>>({});
  const [picking, setPicking] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const area = useRef<HTMLTextAreaElement>(null);
  const selection = useRef<[number, number]>([source.length, source.length]);

  // a source stored from elsewhere shows while this one is not being written in
  useEffect(() => {
    if (!box.current?.contains(document.activeElement)) setText(source);
  }, [source]);

  useEffect(() => {
    if (autoFocus) area.current?.focus();
  }, [autoFocus]);

  const commit = () => {
    setPicking(false);
    onCommit(text, picked);
    setPicked({});
  };

  const togglePicker = () => {
    const el = area.current;
    if (el && document.activeElement === el) selection.current = [el.selectionStart, el.selectionEnd];
    setPicking((open) => !open);
  };

  const closePicker = () => {
    setPicking(false);
    requestAnimationFrame(() => area.current?.focus());
  };

  const insert = (page: NotePageDto, name: string) => {
    const key = referenceKey(page.title);
    const token = `${keyToken(key)}/${name}`;
    const [from, to] = selection.current;
    const next = text.slice(0, from) + token + text.slice(to);
    const caret = from + token.length;
    setText(next);
    setPicked((p) => ({ ...p, [key]: page.uuid }));
    selection.current = [caret, caret];
    setPicking(false);
    requestAnimationFrame(() => {
      const el = area.current;
      if (!el) return;
      el.focus();
      el.setSelectionRange(caret, caret);
    });
  };

  const onKeyDown = (e: React.KeyboardEvent<HTMLTextAreaElement>) => {
    const mod = e.ctrlKey || e.metaKey;
    if (mod && e.key === "Enter") {
      e.preventDefault();
      // leaving the field commits
      area.current?.blur();
    } else if (mod && (e.key === " " || e.code === "Space")) {
      e.preventDefault();
      togglePicker();
    } else if (e.key === "Escape") {
      e.preventDefault();
      if (picking) setPicking(false);
      else {
        setText(source);
        setPicked({});
        onCancel();
      }
    }
  };

  const hints = renameHints(text, { ...parseBindings(bindings), ...picked }, pages);
  const lines = Math.max(2, text.split("\n").length);

  return (
    <div
      ref={box}
      className="notes-widget-editor"
      // every key stays here: the page's editor must not act on them
      onKeyDown={(e) => e.stopPropagation()}
      onKeyUp={(e) => e.stopPropagation()}
      onBlur={(e) => {
        if (!box.current?.contains(e.relatedTarget as Node | null)) commit();
      }}
    >
      <textarea
        ref={area}
        value={text}
        rows={lines}
        spellCheck={false}
        aria-label={WIDGET_TEXTS.sourceLabel}
        data-own-ctrl-space=""
        placeholder={WIDGET_TEXTS.placeholder}
        className="notes-widget-textarea"
        onChange={(e) => setText(e.target.value)}
        onKeyDown={onKeyDown}
        onSelect={(e) => (selection.current = [e.currentTarget.selectionStart, e.currentTarget.selectionEnd])}
      />
      <div className="flex flex-wrap items-center gap-1">
        <button type="button" className="notes-widget-tool" onMouseDown={(e) => e.preventDefault()} onClick={togglePicker} aria-expanded={picking}>
          <AtSign aria-hidden className="size-3.5" />
          {WIDGET_TEXTS.insertReference}
        </button>
        {hints.map((h) => (
          <button
            key={h.name}
            type="button"
            className="notes-widget-tool"
            title={WIDGET_TEXTS.renameTip(h.name, pageTitle(h.title))}
            onClick={() => {
              const renamed = renameReferences(text, h.name, h.title);
              setText(renamed.source);
              setPicked((p) => ({ ...p, [renamed.key]: h.uuid }));
            }}
          >
            {WIDGET_TEXTS.renameHint(h.name, pageTitle(h.title))}
          </button>
        ))}
      </div>
      {picking && <ReferencePicker pages={pages} pageUuid={pageUuid} version={version} onChoose={insert} onClose={closePicker} />}
    </div>
  );
}
