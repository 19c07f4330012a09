// The workspace: one or two side-by-side panes, which one is active, and the
// share of the width the first one takes. Kept in local storage under
// "qiro_workspace"; what is read back is validated, and anything unusable
// gives the default (one pane "a" showing todo, ratio 0.5). These functions
// are pure: the provider applies them and writes the result back.

import { readLocal, writeLocal } from "../../services/storage";
import { DEFAULT_MODULE, isModuleId, type ModuleId } from "./modules";

export const WORKSPACE_KEY = "qiro_workspace";
export const MIN_RATIO = 0.25;
export const MAX_RATIO = 0.75;
const PANE_IDS = ["a", "b"] as const;

export interface Pane {
  id: string;
  moduleId: ModuleId;
}

export interface Workspace {
  panes: Pane[];
  activeId: string;
  ratio: number;
}

export const defaultWorkspace = (): Workspace => ({ panes: [{ id: "a", moduleId: DEFAULT_MODULE }], activeId: "a", ratio: 0.5 });

export const clampRatio = (r: number) => Math.min(MAX_RATIO, Math.max(MIN_RATIO, r));

/** The usable part of a stored value: at most two valid, distinct panes; a known active id; a clamped ratio. */
export function validateWorkspace(raw: unknown): Workspace {
  if (typeof raw !== "object" || raw === null) return defaultWorkspace();
  const record = raw as { panes?: unknown; activeId?: unknown; ratio?: unknown };
  const panes: Pane[] = [];
  for (const p of Array.isArray(record.panes) ? record.panes : []) {
    if (panes.length === 2) break;
    const pane = p as { id?: unknown; moduleId?: unknown } | null;
    if (typeof pane?.id !== "string" || !isModuleId(pane.moduleId)) continue;
    if (panes.some((q) => q.id === pane.id)) continue;
    panes.push({ id: pane.id, moduleId: pane.moduleId });
  }
  if (panes.length === 0) return defaultWorkspace();
  const activeId = panes.some((p) => p.id === record.activeId) ? (record.activeId as string) : panes[0].id;
  const ratio = typeof record.ratio === "number" && Number.isFinite(record.ratio) ? clampRatio(record.ratio) : 0.5;
  return { panes, activeId, ratio };
}

export function loadWorkspace(): Workspace {
  const text = readLocal(WORKSPACE_KEY);
  if (text === null) return defaultWorkspace();
  try {
    return validateWorkspace(JSON.parse(text));
  } catch {
    return defaultWorkspace();
  }
}

export function saveWorkspace(ws: Workspace): void {
  writeLocal(WORKSPACE_KEY, JSON.stringify(ws));
}

export const activePane = (ws: Workspace): Pane => ws.panes.find((p) => p.id === ws.activeId) ?? ws.panes[0];

/** The active pane shows `moduleId` (the pane stays, only its module changes). */
export function showInActive(ws: Workspace, moduleId: ModuleId): Workspace {
  if (activePane(ws).moduleId === moduleId) return ws;
  return { ...ws, panes: ws.panes.map((p) => (p.id === ws.activeId ? { ...p, moduleId } : p)) };
}

export function activate(ws: Workspace, paneId: string): Workspace {
  if (paneId === ws.activeId || !ws.panes.some((p) => p.id === paneId)) return ws;
  return { ...ws, activeId: paneId };
}

export function split(ws: Workspace): Workspace {
  if (ws.panes.length >= 2) return ws;
  const id = PANE_IDS.find((candidate) => !ws.panes.some((p) => p.id === candidate)) ?? "b";
  return { ...ws, panes: [...ws.panes, { id, moduleId: activePane(ws).moduleId }], activeId: id };
}

export function closePane(ws: Workspace, paneId: string): Workspace {
  if (ws.panes.length < 2 || !ws.panes.some((p) => p.id === paneId)) return ws;
  const panes = ws.panes.filter((p) => p.id !== paneId);
  return { ...ws, panes, activeId: paneId === ws.activeId ? panes[0].id : ws.activeId };
}

export function toggleSplit(ws: Workspace): Workspace {
  if (ws.panes.length === 2) return closePane(ws, ws.panes.find((p) => p.id !== ws.activeId)!.id);
  return split(ws);
}

export function setRatio(ws: Workspace, ratio: number): Workspace {
  if (!Number.isFinite(ratio)) return ws;
  return { ...ws, ratio: clampRatio(ratio) };
}

/** The pane `openModule` targets: a pane already showing the module (when preferred), else the active one. */
export function openTarget(ws: Workspace, moduleId: ModuleId, preferExisting: boolean): Pane {
  if (preferExisting) {
    const showing = ws.panes.find((p) => p.moduleId === moduleId);
    if (showing) return showing;
  }
  return activePane(ws);
}
