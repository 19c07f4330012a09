// A large Todo list seeded through the commands, as a user's years of use
// leave it: tasks in sections, a share of them nested under others.
import type { Device } from "./realRoad";

export interface TodoShape {
  tasks: number;
  nested: number;
  sections: number;
}

/** The list of `shape.tasks` tasks, the 100-task list scaled from the same shape. */
export const LARGE: TodoShape = { tasks: 10_000, nested: 300, sections: 40 };
export const SMALL: TodoShape = { tasks: 100, nested: 3, sections: 1 };

/** A sync loop's wait that no test outlasts, for a device whose seeded changes must not be uploaded meanwhile. */
export const QUIET_SYNC_MS = 3_600_000;

/** Runs `work` over `items` with at most `width` calls in flight. */
async function inFlight<T, R>(items: readonly T[], width: number, work: (item: T) => Promise<R>): Promise<R[]> {
  const out: R[] = new Array(items.length);
  let next = 0;
  await Promise.all(
    Array.from({ length: Math.min(width, items.length) }, async () => {
      while (next < items.length) {
        const i = next++;
        out[i] = await work(items[i]);
      }
    }),
  );
  return out;
}

/**
 * Adds a list named `name` of the given shape: the top-level tasks spread
 * over the sections and the unsectioned area, `nested` subtasks under the
 * first top-level tasks. Returns the list's uuid.
 */
export async function seedTodoList(device: Device, name: string, shape: TodoShape): Promise<string> {
  const listId = await device.invoke<number>("add_task_list", { name, kind: "list" });
  const sectionIds = await inFlight(
    Array.from({ length: shape.sections }, (_, i) => i),
    4,
    (i) => device.invoke<number>("add_section", { listId, name: `Section ${i + 1}` }),
  );
  const areas: (number | null)[] = [null, ...sectionIds];
  const top = shape.tasks - shape.nested;
  const topIds = await inFlight(
    Array.from({ length: top }, (_, i) => i),
    8,
    (i) =>
      device.invoke<number>("add_task", {
        listId,
        title: `Task ${i + 1} of ${name}`,
        sectionId: areas[i % areas.length],
        dueDate: null,
      }),
  );
  await inFlight(
    Array.from({ length: shape.nested }, (_, i) => i),
    8,
    (i) => device.invoke<number>("add_subtask", { parentId: topIds[i], title: `Step ${i + 1} of ${name}` }),
  );
  const lists = await device.invoke<{ id: number; uuid: string }[]>("list_lists");
  return lists.find((l) => l.id === listId)!.uuid;
}
