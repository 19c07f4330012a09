// Task rows on the real road: nesting by a drop and by Tab, ticking off a
// parent while completed tasks are hidden, and the delete question.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { NARROW, realRoad, POLL_MS, ROAD_TIMEOUT, type Device } from "./support/realRoad";

interface Task {
  id: number;
  title: string;
  parentId: number | null;
  completed: boolean;
  autoCompleted: boolean;
}

const POLL = { timeout: POLL_MS };

const taskRow = (page: Page, title: string) =>
  page.getByTestId("task-pane").getByRole("listitem").filter({ has: page.getByText(title, { exact: true }) });

async function withTasks(
  road: ReturnType<typeof realRoad>,
  build: (device: Device, listId: number) => Promise<void>,
  open: (device: Device) => Promise<Page> = (device) => device.open("/#/todo"),
) {
  const device = await road.device();
  await device.signUp();
  const lists = await device.invoke<{ id: number; name: string }[]>("list_lists");
  const listId = lists.find((l) => l.name === "Tasks")!.id;
  await build(device, listId);
  const page = await open(device);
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

  it("with completed tasks hidden, a section counts the rows it draws, a ticked task until its row goes", async () => {
    const { page } = await withTasks(road, async (device, listId) => {
      const sectionId = await device.invoke<number>("add_section", { listId, name: "Packing" });
      const suitcase = await device.invoke<number>("add_task", { listId, title: "Suitcase", sectionId });
      await device.invoke("set_completed", { taskId: suitcase, completed: true, completedOn: "2027-03-01" });
      // an open subtask keeps its completed parent on screen
      await device.invoke("add_subtask", { parentId: suitcase, title: "Socks" });
      await device.invoke("add_task", { listId, title: "Passport", sectionId });
    });
    const count = page.getByRole("heading", { name: "Packing" }).locator("xpath=following-sibling::span[1]");
    await page.clock.install();
    await taskRow(page, "Passport").waitFor();
    await page.getByRole("button", { name: "Hide completed" }).click();
    await taskRow(page, "Socks").waitFor();
    await taskRow(page, "Suitcase").waitFor();
    await expect.poll(() => count.textContent(), POLL).toBe("3");

    await taskRow(page, "Passport").getByRole("button", { name: "Mark complete" }).click();
    await taskRow(page, "Passport").getByRole("button", { name: "Mark incomplete" }).waitFor();
    expect(await count.textContent()).toBe("3");
    await page.clock.runFor(3100);
    await taskRow(page, "Passport").waitFor({ state: "detached" });
    expect(await count.textContent()).toBe("2");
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

  it("Move to sends the task with its subtasks to the chosen list", async () => {
    let errandsId = 0;
    const { device, page } = await withTasks(road, async (device, listId) => {
      errandsId = await device.invoke<number>("add_task_list", { name: "Errands", kind: "list" });
      const parent = await device.invoke<number>("add_task", { listId, title: "Trip" });
      await device.invoke("add_subtask", { parentId: parent, title: "Tickets" });
    });
    const trip = taskRow(page, "Trip");
    await trip.waitFor();
    await trip.click({ button: "right" });
    const menu = page.getByRole("menu", { name: "Task actions" });
    await expect.poll(() => menu.getByRole("menuitem", { name: "Outdent" }).isDisabled(), POLL).toBe(true);
    await menu.getByRole("menuitem", { name: "Errands" }).click();
    await expect
      .poll(async () => (await device.invoke<Task[]>("list_tasks", { listId: errandsId })).map((t) => t.title).sort(), POLL)
      .toEqual(["Tickets", "Trip"]);
    await expect.poll(() => page.getByTestId("task-pane").getByRole("listitem").count(), POLL).toBe(0);
    expect(device.errors).toEqual([]);
  });

  it("on a touch screen a slow swipe past 60 % archives, and half the actions width springs back", async () => {
    const { page, tasks, listId, device } = await withTasks(
      road,
      async (device, listId) => {
        await device.invoke("add_task", { listId, title: "Alpha" });
        await device.invoke("add_task", { listId, title: "Bravo" });
      },
      (device) => device.open("/#/todo", NARROW, { hasTouch: true, isMobile: true }),
    );
    const cdp = await page.context().newCDPSession(page);
    const swipe = async (title: string, distance: number) => {
      const box = (await taskRow(page, title).boundingBox())!;
      const y = box.y + box.height / 2;
      const from = box.x + box.width - 20;
      await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: from, y }] });
      const steps = 20;
      for (let i = 1; i <= steps; i++) {
        await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x: from - (distance * i) / steps, y }] });
        await page.waitForTimeout(40);
      }
      await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
      return box.width;
    };
    await taskRow(page, "Bravo").waitFor();
    await swipe("Alpha", 72);
    await page.waitForTimeout(400);
    await page.screenshot({ path: "../build/shots/taskrows-swipe-back-700.png" });
    expect(await page.getByTestId("swipe-actions").count()).toBe(0);
    await swipe("Alpha", 120);
    await page.getByTestId("swipe-actions").getByRole("button", { name: "Archive", exact: true }).waitFor();
    await page.waitForTimeout(400);
    await page.screenshot({ path: "../build/shots/taskrows-swiped-700.png" });
    const width = (await taskRow(page, "Bravo").boundingBox())!.width;
    await swipe("Bravo", width * 0.7);
    await expect
      .poll(async () => (await device.invoke<{ title: string; archivedAt: string | null }[]>("list_tasks_with_archived", { listId })).find((t) => t.title === "Bravo")?.archivedAt ?? null, POLL)
      .not.toBeNull();
    expect((await tasks()).map((t) => t.title)).toEqual(["Alpha"]);
  });

  it("draws nested rows with pies, tag dots, marks and due chips", async () => {
    const { page } = await withTasks(road, async (device, listId) => {
      const trip = await device.invoke<number>("add_task", { listId, title: "Plan the spring trip", dueDate: "2027-04-02" });
      const tickets = await device.invoke<number>("add_subtask", { parentId: trip, title: "Book train tickets" });
      await device.invoke("add_subtask", { parentId: trip, title: "Pack the bags" });
      await device.invoke("add_subtask", { parentId: tickets, title: "Compare prices" });
      await device.invoke("set_completed", { taskId: tickets, completed: true, completedOn: "2027-03-01" });
      const weekly = await device.invoke<number>("add_task", { listId, title: "Water the plants" });
      await device.invoke("set_recurrence", { taskId: weekly, recurrence: '{"type":"weeks","n":1}' });
      await device.invoke("set_notes", { taskId: weekly, notes: "The fern by the window\nand the cactus" });
      const home = await device.invoke<string>("add_note_tag", { name: "Home", color: "#16a34a" });
      const urgent = await device.invoke<string>("add_note_tag", { name: "Urgent", color: "#dc2626" });
      const all = await device.invoke<{ id: number; uuid: string }[]>("list_tasks", { listId });
      const uuidOf = (id: number) => all.find((t) => t.id === id)!.uuid;
      await device.invoke("add_entity_tag", { entityKind: "task", entityUuid: uuidOf(weekly), tagUuid: home });
      await device.invoke("add_entity_tag", { entityKind: "task", entityUuid: uuidOf(trip), tagUuid: home });
      await device.invoke("add_entity_tag", { entityKind: "task", entityUuid: uuidOf(trip), tagUuid: urgent });
      await device.invoke("add_task", { listId, title: "Renew the passport", dueDate: "2026-01-05" });
    });
    await taskRow(page, "Compare prices").waitFor();
    await page.screenshot({ path: "../build/shots/taskrows-1280.png" });

    // what the picture is meant to show: the rows nested in order, each with its marks
    const rows = page.getByTestId("task-pane").getByRole("listitem");
    const drawn = await rows.evaluateAll((items) => items.map((item) => [item.textContent?.trim() ?? "", getComputedStyle(item).paddingLeft]));
    const titles = ["Plan the spring trip", "Book train tickets", "Compare prices", "Pack the bags", "Water the plants", "Renew the passport"];
    expect(drawn.map(([text]) => titles.find((t) => text.includes(t)))).toEqual(titles);
    const indent = drawn.map(([, padding]) => parseFloat(padding));
    expect(indent[1]).toBeGreaterThan(indent[0]);
    expect(indent[2]).toBeGreaterThan(indent[1]);
    expect(indent[3]).toBe(indent[1]);
    expect([indent[4], indent[5]]).toEqual([indent[0], indent[0]]);
    const trip = taskRow(page, "Plan the spring trip");
    await trip.getByRole("img", { name: "2 of 3 completed" }).waitFor();
    await trip.getByRole("img", { name: "Tags" }).waitFor();
    expect(await trip.locator("[data-tone]").getAttribute("data-tone")).toBe("upcoming");
    await taskRow(page, "Book train tickets").getByRole("img", { name: "1 of 1 completed" }).waitFor();
    const weekly = taskRow(page, "Water the plants");
    await weekly.getByRole("img", { name: "Has notes" }).waitFor();
    await weekly.getByRole("img", { name: "Repeats" }).waitFor();
    expect(await taskRow(page, "Renew the passport").locator("[data-tone]").getAttribute("data-tone")).toBe("overdue");
  });
});
