import { createContext, useContext } from "react";
import type { ListDto, SectionDto, TaskDto } from "../client/types";

/**
 * What is being dragged in this pane. Kept in React state rather than read
 * from the drag's data, which browsers hide until the drop.
 */
export type Dragged = { kind: "task"; task: TaskDto } | { kind: "list"; list: ListDto } | { kind: "section"; section: SectionDto } | null;

export interface DragContextValue {
  dragged: Dragged;
  setDragged(dragged: Dragged): void;
}

export const DragContext = createContext<DragContextValue>({ dragged: null, setDragged: () => {} });

export const useDrag = () => useContext(DragContext);

/** Starts a drag: some engines (WebKitGTK among them) only drag when data is set. */
export function startDrag(event: React.DragEvent, label: string): void {
  event.dataTransfer.effectAllowed = "move";
  try {
    event.dataTransfer.setData("text/plain", label);
  } catch {
    // the drag goes on without data
  }
}
