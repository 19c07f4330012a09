import { useCallback, useEffect, useState } from "react";
import type { SectionDto, TaskDto } from "../client/types";
import type { PaneSelection } from "./selection";

export interface TaskSelection {
  selection: PaneSelection;
  /** The task whose details panel is open. */
  detailsId: number | null;
  activityOpen: boolean;
  /** Selects a task; an open details panel follows it. */
  selectTask(task: TaskDto): void;
  /** Selects a task and opens its details. */
  openTask(task: TaskDto): void;
  /** A task another module asked for: selected, its details open, the activity closed. */
  showAsked(taskId: number): void;
  selectSection(section: SectionDto): void;
  clear(): void;
  closeDetails(): void;
  closeActivity(): void;
  /** The list's activity in place of the details, or closed again. */
  toggleActivity(): void;
}

/** What is selected in the shown list and which side panel is open; a new list starts with nothing selected. */
export function useTaskSelection(listId: number | null): TaskSelection {
  const [selection, setSelection] = useState<PaneSelection>(null);
  const [detailsId, setDetailsId] = useState<number | null>(null);
  const [activityOpen, setActivityOpen] = useState(false);

  // A new list (chosen, fallen back to, or deleted under us) starts with nothing selected.
  useEffect(() => {
    setSelection(null);
    setDetailsId(null);
  }, [listId]);

  const showAsked = useCallback((taskId: number) => {
    setSelection({ kind: "task", id: taskId });
    setDetailsId(taskId);
    setActivityOpen(false);
  }, []);

  return {
    selection,
    detailsId,
    activityOpen,
    selectTask: (task) => {
      setSelection({ kind: "task", id: task.id });
      if (detailsId !== null) setDetailsId(task.id);
    },
    openTask: (task) => {
      setSelection({ kind: "task", id: task.id });
      setDetailsId(task.id);
    },
    showAsked,
    selectSection: (section) => setSelection({ kind: "section", id: section.id }),
    clear: () => {
      setSelection(null);
      setDetailsId(null);
    },
    closeDetails: () => setDetailsId(null),
    closeActivity: () => setActivityOpen(false),
    toggleActivity: () => {
      setDetailsId(null);
      setActivityOpen((o) => !o);
    },
  };
}
