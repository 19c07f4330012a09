// Which screen shows each module: the one place that knows the modules'
// components. Everything else reads the modules' descriptions in the kit, so
// the modules sit above the kit and only this file reaches down into them.

import type { ComponentType } from "react";
import type { ModuleId } from "../kit/modules";
import type { PaneContextValue } from "../kit/paneContext";
import { EmailModule } from "../../email/EmailModule";
import { AgendaModule } from "../../agenda/AgendaModule";
import { NotesModule } from "../../notes/NotesModule";
import { HistoryScreen } from "../../history/HistoryScreen";
import { ProjectsModule } from "../../projects/ProjectsModule";
import { TodoPage } from "../../todo/TodoPage";
import { CalendarModule } from "../../calendar/CalendarModule";
import { ReadingModule } from "../../reading/ReadingModule";

export type ModuleComponent = ComponentType<{ pane: PaneContextValue }>;

const COMPONENTS: Record<ModuleId, ModuleComponent> = {
  agenda: AgendaModule,
  todo: TodoPage,
  reading: ReadingModule,
  calendar: CalendarModule,
  projects: ProjectsModule,
  notes: NotesModule,
  email: EmailModule,
  history: HistoryScreen,
};

export function moduleComponent(id: ModuleId): ModuleComponent {
  return COMPONENTS[id];
}
