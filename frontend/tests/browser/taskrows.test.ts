// Task rows on the real road: nesting by a drop and by Tab, ticking off a
// parent while completed tasks are hidden, and the delete question.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { realRoad, ROAD_TIMEOUT, type Device } from "./support/realRoad";

interface Task {
  id: number;
  title: string;
  parentId: number | null;
  completed: boolean;
  autoCompleted: boolean;
}

const POLL = { timeout: 15_000 };

const taskRow = (page: Page, title: string) =>
  page.getByTestId("task-pane").getByRole("listitem").filter({ has: page.getByText(title, { exact: true }) });

async function withTasks(road: ReturnType<typeof realRoad>, build: (device: Device, listId: number) => Promise<void>) {
  const device = await road.device();
  await device.signUp();
  const lists = await device.invoke<{ id: number; name: string }[]>("list_lists");
  const listId = lists.find((l) => l.name === "Tasks")!.id;
  await build(device, listId);
  const page = await device.open("/#/todo");
  const tasks = () => device.invoke<Task[]>("list_tasks", { listId });
  return { device, page, listId, tasks };
}

const byTitle = (tasks: Task[], title: string) => tasks.find((t) => t.title === title)!;

describe("task rows", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("a task dropped on the middle third of another becomes its subtask", async () => {
    const { page, tasks } = await withTasks(road, async (device, listId) => {
      await device.invoke("add_task", { listId, title: "Alpha" });
      await device.invoke("add_task", { listId, title: "Bravo" });
    });
    const target = taskRow(page, "Alpha");
    await target.waitFor();
    const box = (await target.boundingBox())!;
    await taskRow(page, "Bravo").dragTo(target, { targetPosition: { x: box.width / 2, y: box.height / 2 } });
    await expect.poll(async () => byTitle(await tasks(), "Bravo").parentId, POLL).toBe(byTitle(await tasks(), "Alpha").id);
    await page.getByRole("button", { name: "Collapse subtasks" }).waitFor();
  });

  it("Tab nests a task under the one above it and Shift+Tab takes it out again", async () => {
    const { device, page, tasks } = await withTasks(road, async (device, listId) => {
      await device.invoke("add_task", { listId, title: "Alpha" });
      await device.invoke("add_task", { listId, title: "Bravo" });
    });
    const bravo = taskRow(page, "Bravo");
    await bravo.waitFor();
    await bravo.focus();
    await page.keyboard.press("Tab");
    await expect.poll(async () => byTitle(await tasks(), "Bravo").parentId, POLL).toBe(byTitle(await tasks(), "Alpha").id);
    await page.getByRole("button", { name: "Collapse subtasks" }).waitFor();
    await taskRow(page, "Bravo").focus();
    await page.keyboard.press("Shift+Tab");
    await expect.poll(async () => byTitle(await tasks(), "Bravo").parentId, POLL).toBeNull();
    expect(device.errors).toEqual([]);
  });

  it("with completed tasks hidden, a ticked parent and its subtasks stay for three seconds", async () => {
    const { page, tasks } = await withTasks(road, async (device, listId) => {
      const parent = await device.invoke<number>("add_task", { listId, title: "Trip" });
      await device.invoke("add_subtask", { parentId: parent, title: "Tickets" });
      await device.invoke("add_subtask", { parentId: parent, title: "Bags" });
    });
    await page.clock.install();
    await taskRow(page, "Bags").waitFor();
    await page.getByRole("button", { name: "Hide completed" }).click();
    await taskRow(page, "Trip").getByRole("button", { name: "Mark complete" }).first().click();
    await expect.poll(async () => (await tasks()).filter((t) => t.completed).length, POLL).toBe(3);
    const after = await tasks();
    expect(byTitle(after, "Tickets").autoCompleted).toBe(true);
    expect(byTitle(after, "Bags").autoCompleted).toBe(true);
    for (const title of ["Trip", "Tickets", "Bags"]) await taskRow(page, title).waitFor();
    await page.clock.runFor(3100);
    await expect.poll(() => page.getByTestId("task-pane").getByRole("listitem").count(), POLL).toBe(0);
  });

  it("asks before deleting a task with its two subtasks, in those words", async () => {
    const { device, page, tasks } = await withTasks(road, async (device, listId) => {
      const parent = await device.invoke<number>("add_task", { listId, title: "Trip" });
      await device.invoke("add_subtask", { parentId: parent, title: "Tickets" });
      await device.invoke("add_subtask", { parentId: parent, title: "Bags" });
    });
    const trip = taskRow(page, "Trip");
    await trip.waitFor();
    await trip.hover();
    await trip.getByRole("button", { name: "Delete task" }).first().click();
    const dialog = page.getByRole("alertdialog", { name: "Delete task" });
    await dialog.getByText('Delete "Trip" and its 2 subtasks? This can\'t be undone.', { exact: true }).waitFor();
    await dialog.getByRole("button", { name: "Delete" }).click();
    await expect.poll(async () => (await tasks()).length, POLL).toBe(0);
    expect(device.errors).toEqual([]);
  });
});
