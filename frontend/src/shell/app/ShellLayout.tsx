import { useCallback, useEffect, useRef, useState } from "react";
import { Outlet, useLocation, useNavigate } from "react-router";
import { getClient } from "../../client/getClient";
import { currentRoute } from "../../client/report";
import { useVisibilitySync } from "../../client/useVisibilitySync";
import { writeLocal } from "../../services/storage";
import { postIntent } from "../kit/intents";
import {
  CommandPalette,
  DueTodayNotifier,
  GlobalSearch,
  SettingsDialog,
  TagViewFilter,
  Tour,
  VaultRelockPoll,
} from "./mountPoints";
import { moduleById, moduleForPath, type ModuleEntry, type ModuleId } from "../kit/modules";
import { ShellContext, type OpenModuleOptions, type ShellContextValue } from "../kit/shellContext";
import { ACTIVE_MODULE_KEY } from "./startModule";
import { useNarrow } from "../kit/useNarrow";
import * as ws from "../kit/workspace";

/**
 * The parent of every application route: the shell's state, its services and
 * the current route. `visible` is the modules under the account's flags.
 */
export function ShellLayout({ visible }: { visible: ModuleEntry[] }) {
  const client = getClient();
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const narrow = useNarrow();
  useVisibilitySync(client);

  const [workspace, setWorkspace] = useState<ws.Workspace>(() => {
    const stored = ws.loadWorkspace();
    const here = moduleForPath(pathname);
    return here ? ws.showInActive(stored, here.id) : stored;
  });
  const current = useRef(workspace);
  current.current = workspace;
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [sidebarSlot, setSidebarSlot] = useState<HTMLElement | null>(null);
  const [settingsOpen, setSettingsOpen] = useState(false);

  useEffect(() => ws.saveWorkspace(workspace), [workspace]);

  useEffect(() => {
    const here = moduleForPath(pathname);
    if (here && visible.includes(here)) {
      writeLocal(ACTIVE_MODULE_KEY, here.id);
      setWorkspace((w) => ws.showInActive(w, here.id));
    }
  }, [pathname, visible]);

  // Only a navigation closes the drawer: `visible` is rebuilt on every flag
  // poll, which must not shut the menu under the user's finger.
  useEffect(() => setDrawerOpen(false), [pathname]);

  const closeDrawer = useCallback(() => setDrawerOpen(false), []);

  const apply = useCallback((next: ws.Workspace) => {
    current.current = next;
    setWorkspace(next);
  }, []);

  const pathOfActive = (w: ws.Workspace) => moduleById(ws.activePane(w).moduleId)!.path;

  const activate = useCallback(
    (paneId: string) => {
      const next = ws.activate(current.current, paneId);
      if (next === current.current) return;
      apply(next);
      navigate(pathOfActive(next), { replace: true });
    },
    [apply, navigate],
  );

  // After a pane closed: the route follows the active pane unless it shows it already.
  const applyClosed = useCallback(
    (next: ws.Workspace) => {
      apply(next);
      if (moduleForPath(currentRoute())?.id !== ws.activePane(next).moduleId) {
        navigate(pathOfActive(next), { replace: true });
      }
    },
    [apply, navigate],
  );

  const closePane = useCallback(
    (paneId: string) => {
      const next = ws.closePane(current.current, paneId);
      if (next !== current.current) applyClosed(next);
    },
    [applyClosed],
  );

  const value: ShellContextValue = {
    workspace,
    activate,
    split: () => apply(ws.split(current.current)),
    closePane,
    toggleSplit: () => {
      const w = current.current;
      const next = ws.toggleSplit(w);
      if (w.panes.length === 2) applyClosed(next);
      else apply(next);
    },
    setRatio: (ratio: number) => apply(ws.setRatio(current.current, ratio)),
    openModule: (moduleId: ModuleId, options: OpenModuleOptions = {}) => {
      const entry = moduleById(moduleId);
      if (!entry) return;
      const target = ws.openTarget(current.current, moduleId, options.preferExisting ?? false);
      if (options.pending) postIntent(options.pending, target.id);
      if (target.id === current.current.activeId) navigate(entry.path);
      else activate(target.id);
    },
    visible,
    narrow,
    drawerOpen,
    openDrawer: () => setDrawerOpen(true),
    closeDrawer,
    sidebarSlot,
    setSidebarSlot,
    openSettings: () => setSettingsOpen(true),
  };

  return (
    <ShellContext.Provider value={value}>
      <DueTodayNotifier />
      <VaultRelockPoll />
      <TagViewFilter>
        <Tour>
          <Outlet />
          <CommandPalette />
          <GlobalSearch />
          {/* inside the tour, whose section it draws */}
          <SettingsDialog open={settingsOpen} onClose={() => setSettingsOpen(false)} />
        </Tour>
      </TagViewFilter>
    </ShellContext.Provider>
  );
}
