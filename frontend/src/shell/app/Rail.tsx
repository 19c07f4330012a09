import { ChevronDown, Columns2, Settings } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { NavLink, useLocation } from "react-router";
import { getClient } from "../../client/getClient";
import { useUpdateCheck } from "../../client/useUpdateCheck";
import { useAuth } from "../auth/useAuth";
import { Mark } from "./Mark";
import { moduleForPath } from "../kit/modules";
import { useShell } from "../kit/shellContext";
import { SyncLine } from "./SyncLine";

/** The visible modules as links, the current one highlighted; choosing one also closes the drawer. */
function ModuleLinks({ role, onChoose }: { role?: "menuitem"; onChoose?: () => void }) {
  const shell = useShell();
  const { pathname } = useLocation();
  const current = moduleForPath(pathname);
  return shell.visible.map((m) => (
    <NavLink
      key={m.id}
      role={role}
      to={m.path}
      aria-current={current?.id === m.id ? "page" : undefined}
      onClick={() => {
        onChoose?.();
        shell.closeDrawer();
      }}
      className={`flex items-center gap-2 rounded px-2 py-1.5 text-sm hover:bg-accent ${current?.id === m.id ? "bg-accent font-medium" : ""}`}
    >
      <m.icon className="size-4" />
      {m.label}
    </NavLink>
  ));
}

function ModuleMenu() {
  const shell = useShell();
  const { pathname } = useLocation();
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const current = moduleForPath(pathname);

  useEffect(() => {
    if (!open) return;
    const onPress = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && setOpen(false);
    document.addEventListener("mousedown", onPress);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onPress);
      document.removeEventListener("keydown", onKey);
    };
  }, [open]);

  const two = shell.workspace.panes.length === 2;
  return (
    <div ref={box} className="relative px-2 pt-2">
      <button
        type="button"
        aria-haspopup="menu"
        aria-expanded={open}
        className="flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-sm font-semibold hover:bg-accent"
        onClick={() => setOpen((o) => !o)}
      >
        <Mark />
        <span className="flex-1 truncate text-left">{current?.label ?? "Qirō"}</span>
        <ChevronDown className={`size-4 transition-transform ${open ? "rotate-180" : ""}`} />
      </button>
      {open && (
        <div role="menu" className="absolute inset-x-2 top-full z-40 mt-1 rounded-md border bg-popover p-1 text-popover-foreground shadow-md">
          <ModuleLinks role="menuitem" onChoose={() => setOpen(false)} />
          <div className="my-1 border-t" />
          <button
            type="button"
            role="menuitem"
            className="flex w-full items-center gap-2 rounded px-2 py-1.5 text-sm hover:bg-accent"
            onClick={() => {
              setOpen(false);
              shell.toggleSplit();
            }}
          >
            <Columns2 className="size-4" />
            {two ? "Close split view" : "Split view"}
          </button>
        </div>
      )}
    </div>
  );
}

/** The navigation rail: module menu (or, narrow, the mark and label), the sidebar slot, the footer. */
export function Rail() {
  const shell = useShell();
  const client = getClient();
  const { email } = useAuth();
  const { pathname } = useLocation();
  const version = useUpdateCheck(client);
  const current = moduleForPath(pathname);

  const nav = useRef<HTMLElement>(null);
  useEffect(() => {
    if (!shell.narrow || !shell.drawerOpen) return;
    // The keyboard starts in the drawer, at the current module.
    const links = nav.current;
    (links?.querySelector<HTMLElement>('a[aria-current="page"]') ?? links?.querySelector<HTMLElement>("a"))?.focus();
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && shell.closeDrawer();
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [shell.narrow, shell.drawerOpen, shell.closeDrawer]);

  // The drawer is an opaque panel: nothing of the page may show through it.
  // Closed, it is out of the way of the keyboard and of screen readers too.
  const placement = shell.narrow
    ? `fixed inset-y-0 left-0 z-40 w-60 shadow-xl transition-transform ${shell.drawerOpen ? "translate-x-0" : "-translate-x-full"}`
    : "w-60 shrink-0";
  return (
    <nav
      ref={nav}
      data-tour="rail"
      aria-label="Navigation"
      inert={shell.narrow && !shell.drawerOpen}
      className={`flex flex-col border-r bg-card text-card-foreground ${placement}`}
    >
      {shell.narrow ? (
        <>
          <div className="flex items-center gap-2 px-4 pb-2 pt-3 pt-safe-top text-sm font-semibold">
            <Mark />
            <span className="truncate">{current?.label ?? "Qirō"}</span>
          </div>
          <div className="flex flex-col gap-0.5 border-b px-2 pb-2">
            <ModuleLinks />
          </div>
        </>
      ) : (
        <ModuleMenu />
      )}
      <div ref={shell.setSidebarSlot} className="min-h-0 flex-1 overflow-y-auto py-2" data-testid="sidebar-slot" />
      <div className="space-y-2 border-t p-3 pb-safe-bottom">
        {version && (
          <button
            type="button"
            className="w-full rounded-md bg-primary px-2 py-1.5 text-xs font-medium text-primary-foreground"
            onClick={() => void client.installUpdate()}
          >
            Update to v{version} — restart
          </button>
        )}
        <SyncLine />
        <div className="flex items-center gap-2">
          <span className="min-w-0 flex-1 truncate text-xs" title={email}>
            {email}
          </span>
          <button
            type="button"
            aria-label="Settings"
            title="Settings"
            data-tour="settings"
            className="rounded-md p-1.5 hover:bg-accent"
            onClick={shell.openSettings}
          >
            <Settings className="size-4" />
          </button>
        </div>
      </div>
    </nav>
  );
}
