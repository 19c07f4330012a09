import { Menu, Search } from "lucide-react";
import type { ReactNode } from "react";
import { createPortal } from "react-dom";
import { openSearch } from "./intents";
import { usePane } from "./paneContext";
import { moduleById } from "./modules";
import { useShell } from "./shellContext";

/**
 * The frame of every module page: while its pane is active the module's
 * sidebar is drawn into the rail; on narrow screens the page starts with a
 * header (menu, title, search).
 */
export function ModulePage({ sidebar, title, children }: { sidebar?: ReactNode; title?: string; children: ReactNode }) {
  const shell = useShell();
  const pane = usePane();
  const label = title ?? (pane ? moduleById(pane.moduleId)?.label : undefined) ?? "Qirō";
  return (
    <div className="flex h-full min-h-0 flex-col">
      {pane?.isActive && shell.sidebarSlot && sidebar ? createPortal(sidebar, shell.sidebarSlot) : null}
      {shell.narrow && (
        <header className="flex items-center gap-2 border-b px-2 py-2 pt-safe-top">
          <button type="button" aria-label="Open menu" className="rounded-md p-2 hover:bg-accent" onClick={shell.openDrawer}>
            <Menu className="size-5" />
          </button>
          <h1 className="min-w-0 flex-1 truncate text-base font-semibold">{label}</h1>
          <button type="button" aria-label="Search" className="rounded-md p-2 hover:bg-accent" onClick={openSearch}>
            <Search className="size-5" />
          </button>
        </header>
      )}
      <div className="min-h-0 flex-1 overflow-auto">{children}</div>
    </div>
  );
}
