// The eight modules in their order (the order of the menu, the tab bar and
// the palette). A module with a flag is shown only when the account's flag
// list holds it; until the list is known such modules stay hidden.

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
import type { ComponentType } from "react";
import type { PaneContextValue } from "./paneContext";
import { EmailModule } from "../../email/EmailModule";
import { AgendaModule } from "../../agenda/AgendaModule";
import { NotesModule } from "../../notes/NotesModule";
import { HistoryScreen } from "../../history/HistoryScreen";
import { ProjectsModule } from "../../projects/ProjectsModule";
import { TodoPage } from "../../todo/TodoPage";
import { CalendarModule } from "../../calendar/CalendarModule";
import { ReadingModule } from "../../reading/ReadingModule";

export type ModuleId = "agenda" | "todo" | "reading" | "calendar" | "projects" | "notes" | "email" | "history";

export interface ModuleEntry {
  id: ModuleId;
  label: string;
  path: string;
  icon: LucideIcon;
  flag: string | null;
  component: ComponentType<{ pane: PaneContextValue }>;
}

export const DEFAULT_MODULE: ModuleId = "todo";

export const MODULES: readonly ModuleEntry[] = [
  { id: "agenda", label: "Agenda", path: "/agenda", icon: CalendarCheck, flag: null, component: AgendaModule },
  { id: "todo", label: "Todo", path: "/todo", icon: SquareCheckBig, flag: null, component: TodoPage },
  { id: "reading", label: "Reading", path: "/reading", icon: BookOpen, flag: null, component: ReadingModule },
  { id: "calendar", label: "Calendar", path: "/calendar", icon: Calendar, flag: null, component: CalendarModule },
  { id: "projects", label: "Projects", path: "/projects", icon: FolderKanban, flag: null, component: ProjectsModule },
  { id: "notes", label: "Notes", path: "/notes", icon: NotebookPen, flag: null, component: NotesModule },
  { id: "email", label: "Email", path: "/email", icon: Mail, flag: "email", component: EmailModule },
  { id: "history", label: "History", path: "/history", icon: History, flag: null, component: HistoryScreen },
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

/** The registry without the modules whose flag is not in the list (all flagged ones without a list). */
export function visibleModules(flags: readonly string[] | null): ModuleEntry[] {
  return MODULES.filter((m) => m.flag === null || (flags ?? []).includes(m.flag));
}
