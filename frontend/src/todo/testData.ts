// Small record makers for the Todo tables.

import type { ListDto, SectionDto, TaskDto } from "../client/types";

export const list = (id: number, parentId: number | null = null, kind: ListDto["kind"] = "list", position = id * 1000): ListDto => ({
  id,
  uuid: `l${id}`,
  name: `List ${id}`,
  parentId,
  position,
  kind,
});

export const section = (id: number, listId: number, archived = false): SectionDto => ({
  id,
  uuid: `s${id}`,
  listId,
  name: `Section ${id}`,
  position: id * 1000,
  archivedAt: archived ? "2026-01-01 00:00:00" : null,
});

export const task = (id: number, over: Partial<TaskDto> = {}): TaskDto => ({
  id,
  uuid: `t${id}`,
  listId: 1,
  title: `Task ${id}`,
  completed: false,
  completedAt: null,
  dueDate: null,
  position: id * 1000,
  sectionId: null,
  archivedAt: null,
  notes: "",
  recurrence: null,
  parentId: null,
  autoCompleted: false,
  ...over,
});
