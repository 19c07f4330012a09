import { createContext, useContext } from "react";
import type { Intent } from "./intents";
import type { ModuleEntry, ModuleId } from "./modules";
import type { Workspace } from "./workspace";

export interface OpenModuleOptions {
  preferExisting?: boolean;
  pending?: Intent;
}

/** Everything inside the shell may use: the workspace, the drawer, the rail's sidebar slot. */
export interface ShellContextValue {
  workspace: Workspace;
  activate(paneId: string): void;
  split(): void;
  closePane(paneId: string): void;
  toggleSplit(): void;
  setRatio(ratio: number): void;
  openModule(moduleId: ModuleId, options?: OpenModuleOptions): void;
  visible: ModuleEntry[];
  narrow: boolean;
  drawerOpen: boolean;
  openDrawer(): void;
  closeDrawer(): void;
  sidebarSlot: HTMLElement | null;
  setSidebarSlot(element: HTMLElement | null): void;
  openSettings(): void;
}

export const ShellContext = createContext<ShellContextValue | null>(null);

export function useShell(): ShellContextValue {
  const value = useContext(ShellContext);
  if (!value) throw new Error("useShell must be used inside the application shell");
  return value;
}
