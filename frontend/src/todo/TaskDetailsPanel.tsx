import type { TaskDto } from "../client/types";
import { SidePanel } from "./SidePanel";
import { TEXT } from "./texts";

/** The open task's panel: its title for now; the task editor fills it. */
export function TaskDetailsPanel({ task, onClose }: { task: TaskDto; onClose(): void }) {
  return (
    <SidePanel title={task.title.trim() === "" ? TEXT.untitled : task.title} closeLabel={TEXT.closeDetails} onClose={onClose}>
      {task.notes.trim() !== "" && <p className="px-3 py-2 text-sm whitespace-pre-wrap">{task.notes}</p>}
    </SidePanel>
  );
}
