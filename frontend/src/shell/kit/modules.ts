// The eight modules in their order (the order of the menu, the tab bar and
// the palette), as plain descriptions: what the shell, the palette, the tour
// and the modules themselves may know of a module without its screen. A
// module with a flag is shown only when the account's flag list holds it;
// until the list is known such modules stay hidden.

import {
  BookOpen,
  Calendar,
  CalendarCheck,
  FolderKanban,
  History,
  Mail,
  NotebookPen,
  SquareCheckBig,
  type LucideIcon,
} from "lucide-react";

export type ModuleId = "agenda" | "todo" | "reading" | "calendar" | "projects" | "notes" | "email" | "history";

export interface ModuleEntry {
  id: ModuleId;
  label: string;
  path: string;
  icon: LucideIcon;
  flag: string | null;
}

export const DEFAULT_MODULE: ModuleId = "todo";

export const MODULES: readonly ModuleEntry[] = [
  { id: "agenda", label: "Agenda", path: "/agenda", icon: CalendarCheck, flag: null },
  { id: "todo", label: "Todo", path: "/todo", icon: SquareCheckBig, flag: null },
  { id: "reading", label: "Reading", path: "/reading", icon: BookOpen, flag: null },
  { id: "calendar", label: "Calendar", path: "/calendar", icon: Calendar, flag: null },
  { id: "projects", label: "Projects", path: "/projects", icon: FolderKanban, flag: null },
  { id: "notes", label: "Notes", path: "/notes", icon: NotebookPen, flag: null },
  { id: "email", label: "Email", path: "/email", icon: Mail, flag: "email" },
  { id: "history", label: "History", path: "/history", icon: History, flag: null },
];

export function isModuleId(value: unknown): value is ModuleId {
  return typeof value === "string" && MODULES.some((m) => m.id === value);
}

export function moduleById(id: string): ModuleEntry | undefined {
  return MODULES.find((m) => m.id === id);
}

/** The module a path belongs to: its own path, or below it. */
export function moduleForPath(path: string): ModuleEntry | undefined {
  return MODULES.find((m) => path === m.path || path.startsWith(`${m.path}/`));
}

/** The modules without those whose flag is not in the list (all flagged ones without a list). */
export function visibleModules(flags: readonly string[] | null): ModuleEntry[] {
  return MODULES.filter((m) => m.flag === null || (flags ?? []).includes(m.flag));
}
