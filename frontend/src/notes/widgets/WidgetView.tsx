// A widget block as the page shows it: by page mode its source editor, its
// definitions or its rendered calls, evaluated against the cached rows.
import { Pencil, TriangleAlert } from "lucide-react";
import { useEffect, useState } from "react";
import { IconButton } from "../IconButton";
import { useNotePages } from "../notePagesContext";
import { useWidgetHost } from "../editor/WidgetHostContext";
import { formatValue, parseBindings, type RunItem } from "./evaluate";
import { forgetNewWidget, isNewWidget } from "./newWidgets";
import { noteBlockRowsCache } from "./rowsCache";
import { SourceEditor } from "./SourceEditor";
import { WIDGET_TEXTS } from "./texts";
import { useProgram, useScopes } from "./useProgram";
import { commitBindings, PALETTE, setCallColor, viewCall } from "./widgets";
import "./widgets.css";

export interface WidgetProps {
  source: string;
  bindings: string;
}

export function Warning({ message }: { message: string }) {
  return (
    <span className="notes-widget-warning" role="status">
      <TriangleAlert aria-hidden className="size-3.5 shrink-0" />
      {message}
    </span>
  );
}

function ColourDot({ color, onPick }: { color: string | null; onPick: (name: string) => void }) {
  const [open, setOpen] = useState(false);
  return (
    <span className="inline-flex items-center gap-1">
      <button type="button" aria-label={WIDGET_TEXTS.barColour} title={WIDGET_TEXTS.barColour} aria-expanded={open} className="notes-widget-dot" style={{ background: color ?? "var(--primary)" }} onClick={() => setOpen((o) => !o)} />
      {open &&
        PALETTE.map(([name, hex]) => (
          <button
            key={name}
            type="button"
            aria-label={WIDGET_TEXTS.setColour(name)}
            title={WIDGET_TEXTS.setColour(name)}
            className="notes-widget-dot notes-widget-swatch"
            style={{ background: hex }}
            onClick={() => {
              setOpen(false);
              onPick(name);
            }}
          />
        ))}
    </span>
  );
}

function Call({ call, editable, onColour }: { call: Extract<RunItem, { kind: "call" }>; editable: boolean; onColour: (name: string) => void }) {
  const view = viewCall(call);
  switch (view.kind) {
    case "warnings":
      return (
        <div className="flex flex-wrap gap-1">
          {view.messages.map((m, i) => (
            <Warning key={i} message={m} />
          ))}
        </div>
      );
    case "print":
      return <div className="font-mono text-sm">{view.text}</div>;
    case "echo":
      return <span className="notes-widget-chip">{view.text}</span>;
    case "progress_bar": {
      const shown = `${Math.round(view.percent)}%`;
      return (
        <div className="flex items-center gap-2">
          <div className="notes-widget-bar" role="progressbar" aria-valuenow={Math.round(view.percent)} aria-valuemin={0} aria-valuemax={100} aria-label={shown}>
            <div style={{ width: `${view.percent}%`, background: view.color ?? "var(--primary)" }} />
          </div>
          <span className="w-10 shrink-0 text-right text-sm tabular-nums">{shown}</span>
          {editable && <ColourDot color={view.color} onPick={onColour} />}
        </div>
      );
    }
  }
}

export function WidgetView({ blockId, source, bindings, onChange }: WidgetProps & { blockId: string; onChange: (props: WidgetProps) => void }) {
  const { client, pageUuid, mode = "edit" } = useWidgetHost();
  const { pages } = useNotePages();
  const env = useScopes(client, pages);
  const run = useProgram(source, bindings, pageUuid, env);
  const [editing, setEditing] = useState(source === "");
  const [inserted] = useState(() => isNewWidget(blockId));
  useEffect(() => forgetNewWidget(blockId), [blockId]);
  const showEditor = mode === "code" || (mode === "edit" && editing);

  const commit = (text: string, picked: Record<string, string>) => {
    setEditing(false);
    if (text === source && Object.keys(picked).length === 0) return;
    onChange({ source: text, bindings: JSON.stringify(commitBindings(text, parseBindings(bindings), picked, pages, pageUuid)) });
  };

  const setColour = (callStart: number, name: string) => {
    const next = setCallColor(source, callStart, name);
    if (next !== null) onChange({ source: next, bindings });
  };

  let body: React.ReactNode = null;
  if (mode === "code") {
    body = run && (!run.ok ? <Warning message={WIDGET_TEXTS.syntax(run.error.message)} /> : <Definitions items={run.items} />);
  } else if (!showEditor) {
    if (!run) body = <div className="notes-widget-loading">{WIDGET_TEXTS.loadingWidget}</div>;
    else if (!run.ok) body = <Warning message={WIDGET_TEXTS.syntax(run.error.message)} />;
    else if (run.items.length === 0) body = <div className="text-sm text-muted-foreground">{WIDGET_TEXTS.emptyWidget}</div>;
    else
      body = run.items.map((item, i) => (item.kind === "call" ? <Call key={i} call={item} editable={mode === "edit"} onColour={(name) => setColour(item.span[0], name)} /> : null));
  }

  return (
    <div className="notes-widget" data-widget="" data-mode={mode} contentEditable={false}>
      {showEditor && (
        <SourceEditor
          source={source}
          bindings={bindings}
          pages={pages}
          pageUuid={pageUuid}
          version={noteBlockRowsCache.version}
          autoFocus={mode === "edit" && editing && (source !== "" || inserted)}
          onCommit={commit}
          onCancel={() => setEditing(false)}
        />
      )}
      {body !== null && <div className="notes-widget-body">{body}</div>}
      {mode === "edit" && !editing && (
        <span className="notes-widget-corner">
          <IconButton icon={Pencil} label={WIDGET_TEXTS.editSource} tooltip={WIDGET_TEXTS.editSourceTip} onClick={() => setEditing(true)} />
        </span>
      )}
    </div>
  );
}

function Definitions({ items }: { items: RunItem[] }) {
  const defs = items.filter((i): i is Extract<RunItem, { kind: "def" }> => i.kind === "def");
  return (
    <div className="flex flex-wrap gap-1">
      {defs.map((d, i) => (d.result.ok ? <span key={i} className="notes-widget-chip">{`${d.name} = ${formatValue(d.result.value)}`}</span> : <Warning key={i} message={d.result.error.message} />))}
    </div>
  );
}
