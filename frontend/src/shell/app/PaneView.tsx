import { X } from "lucide-react";
import { useRef, type PointerEvent } from "react";
import { useFirstPaintMark } from "../boot/firstPaint";
import { PaneContext, type PaneContextValue } from "../kit/paneContext";
import { DEFAULT_MODULE, moduleById, type ModuleEntry } from "../kit/modules";
import { moduleComponent } from "./registry";
import { useShell } from "../kit/shellContext";
import { Rail } from "./Rail";
import { TabBar } from "./TabBar";
import type { Pane } from "../kit/workspace";

function PaneSection({ pane, index, entry, width }: { pane: Pane; index: number; entry: ModuleEntry; width: string }) {
  const shell = useShell();
  const isActive = pane.id === shell.workspace.activeId;
  const context: PaneContextValue = { id: pane.id, index, moduleId: entry.id, isActive };
  const two = shell.workspace.panes.length === 2;
  const wake = () => {
    if (!isActive) shell.activate(pane.id);
  };
  const Module = moduleComponent(entry.id);
  return (
    <section
      aria-label={`${entry.label} pane${isActive ? " (active)" : ""}`}
      className="flex min-w-0 flex-col"
      style={{ width }}
      onMouseDownCapture={wake}
      onFocusCapture={wake}
    >
      {two && !shell.narrow && (
        <div className={`flex items-center gap-2 border-b px-3 py-1 text-xs ${isActive ? "text-foreground" : "text-muted-foreground"}`}>
          <entry.icon className="size-3.5" />
          <span className="flex-1 truncate">{entry.label}</span>
          <button
            type="button"
            aria-label={`Close ${entry.label} pane`}
            title="Close pane"
            className="rounded p-0.5 hover:bg-accent"
            onClick={() => shell.closePane(pane.id)}
          >
            <X className="size-3.5" />
          </button>
        </div>
      )}
      <div className="min-h-0 flex-1">
        <PaneContext.Provider value={context}>
          <Module key={entry.id} pane={context} />
        </PaneContext.Provider>
      </div>
    </section>
  );
}

function Separator({ row }: { row: React.RefObject<HTMLDivElement | null> }) {
  const shell = useShell();
  const follow = (e: PointerEvent<HTMLDivElement>) => {
    if (!e.currentTarget.hasPointerCapture(e.pointerId) || !row.current) return;
    const box = row.current.getBoundingClientRect();
    shell.setRatio((e.clientX - box.left) / box.width);
  };
  return (
    <div
      role="separator"
      aria-orientation="vertical"
      aria-label="Resize panes"
      className="w-1 shrink-0 cursor-col-resize bg-border hover:bg-ring"
      onPointerDown={(e) => e.currentTarget.setPointerCapture(e.pointerId)}
      onPointerMove={follow}
      onPointerUp={(e) => e.currentTarget.releasePointerCapture(e.pointerId)}
      onPointerCancel={(e) => e.currentTarget.releasePointerCapture(e.pointerId)}
    />
  );
}

/** The element of every module route: the rail, the panes and, narrow, the tab bar. */
export function PaneView() {
  const shell = useShell();
  const row = useRef<HTMLDivElement>(null);
  useFirstPaintMark();
  const { panes, activeId, ratio } = shell.workspace;
  const entryFor = (pane: Pane) => {
    const wanted = moduleById(pane.moduleId);
    return wanted && shell.visible.includes(wanted) ? wanted : moduleById(DEFAULT_MODULE)!;
  };
  const shown = shell.narrow ? panes.filter((p) => p.id === activeId) : panes;
  const widthOf = (index: number) => (shown.length === 1 ? "100%" : index === 0 ? `${ratio * 100}%` : `${(1 - ratio) * 100}%`);

  return (
    <div className="flex h-full">
      {shell.narrow && shell.drawerOpen && (
        <div data-testid="drawer-backdrop" className="fixed inset-0 z-30 bg-black/40" onClick={shell.closeDrawer} />
      )}
      <Rail />
      <div className="flex min-w-0 flex-1 flex-col">
        <div ref={row} className="flex min-h-0 flex-1">
          {shown.map((pane, i) => (
            <div key={pane.id} className="contents">
              {i === 1 && <Separator row={row} />}
              <PaneSection pane={pane} index={panes.indexOf(pane)} entry={entryFor(pane)} width={widthOf(i)} />
            </div>
          ))}
        </div>
        {shell.narrow && <TabBar />}
      </div>
    </div>
  );
}
