// The task details panel and the due-today notifications on the real road:
// opening the panel, the timed saves of title and date, the repeat rule it
// writes, completing a monthly task at the end of January, and the watcher
// announcing each open task due today once, from nine o'clock.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { NARROW, realRoad, POLL_MS, ROAD_TIMEOUT, type Device } from "./support/realRoad";

interface Task {
  id: number;
  uuid: string;
  title: string;
  dueDate: string | null;
  recurrence: string | null;
  completed: boolean;
}

const POLL = { timeout: POLL_MS };

const taskRow = (page: Page, title: string) =>
  page.getByTestId("task-pane").getByRole("listitem").filter({ has: page.getByText(title, { exact: true }) });
const details = (page: Page) => page.getByRole("complementary", { name: "Details" });

async function withTasks(road: ReturnType<typeof realRoad>, build: (device: Device, listId: number) => Promise<void>) {
  const device = await road.device();
  await device.signUp();
  const lists = await device.invoke<{ id: number; name: string }[]>("list_lists");
  const listId = lists.find((l) => l.name === "Tasks")!.id;
  await build(device, listId);
  const page = await device.open("/#/todo");
  const tasks = () => device.invoke<Task[]>("list_tasks", { listId });
  const named = async (title: string) => (await tasks()).find((t) => t.title === title);
  return { device, page, listId, tasks, named };
}

describe("task details", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("opens on a double-click and saves a typed title about 400 ms after the last key", async () => {
    const { device, page, named } = await withTasks(road, async (device, listId) => {
      await device.invoke("add_task", { listId, title: "Pay rent" });
    });
    await taskRow(page, "Pay rent").dblclick();
    const panel = details(page);
    await panel.getByRole("heading", { name: "Details" }).waitFor();
    const title = panel.getByLabel("Title");
    expect(await title.inputValue()).toBe("Pay rent");
    await title.click();
    await title.press("End");
    await title.pressSequentially(" today");
    const typed = Date.now();
    await expect.poll(async () => (await named("Pay rent today"))?.title, POLL).toBe("Pay rent today");
    // not before the pause has passed
    expect(Date.now() - typed).toBeGreaterThanOrEqual(400);
    await panel.getByRole("button", { name: "Close details" }).click();
    await expect.poll(() => details(page).count()).toBe(0);
    expect(device.errors).toEqual([]);
  });

  it("clearing the due date and leaving saves none, and the repeat area shows only its hint", async () => {
    const { page, named } = await withTasks(road, async (device, listId) => {
      await device.invoke("add_task", { listId, title: "Renew passport", sectionId: null, dueDate: "2027-03-04" });
    });
    await taskRow(page, "Renew passport").dblclick();
    const panel = details(page);
    await panel.getByLabel("Repeat cadence").waitFor();
    await panel.getByLabel("Due date").fill("");
    await panel.getByLabel("Title").focus();
    await expect.poll(async () => (await named("Renew passport"))?.dueDate, POLL).toBeNull();
    await panel.getByText("Set a due date to make this task repeat.").waitFor();
    expect(await panel.getByLabel("Repeat cadence").count()).toBe(0);
  });

  it("“Every month” with an interval of 0 stores one month on the due date's day", async () => {
    const { page, named } = await withTasks(road, async (device, listId) => {
      await device.invoke("add_task", { listId, title: "Water plants", sectionId: null, dueDate: "2027-03-17" });
    });
    await taskRow(page, "Water plants").dblclick();
    const panel = details(page);
    await panel.getByLabel("Repeat cadence").selectOption({ label: "Every month" });
    await expect.poll(async () => (await named("Water plants"))?.recurrence, POLL).toBe('{"type":"months","n":1,"day":17}');
    await panel.getByLabel("Repeat interval").fill("0");
    await panel.getByText("Completing this task spawns the next occurrence.").waitFor();
    // the field's own text stays while it is typed in; the stored rule is a month
    await page.waitForTimeout(1000);
    expect((await named("Water plants"))?.recurrence).toBe('{"type":"months","n":1,"day":17}');
  });

  it("completing a monthly day-31 task on 2027-01-31 makes the next one due 2027-02-28", async () => {
    const { page, tasks } = await withTasks(road, async (device, listId) => {
      const id = await device.invoke<number>("add_task", { listId, title: "Invoice", sectionId: null, dueDate: "2027-01-31" });
      await device.invoke("set_recurrence", { taskId: id, recurrence: '{"type":"months","n":1,"day":31}' });
    });
    await page.clock.install({ time: new Date(2027, 0, 31, 10, 0, 0) });
    await page.reload();
    await taskRow(page, "Invoice").getByRole("button", { name: "Mark complete" }).click();
    await expect
      .poll(async () => (await tasks()).map((t) => [t.dueDate, t.completed, t.recurrence]).sort(), POLL)
      .toEqual([
        ["2027-01-31", true, null],
        ["2027-02-28", false, '{"type":"months","n":1,"day":31}'],
      ]);
  });
});

describe("task details (screenshots)", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  const seed = async (device: Device, listId: number) => {
    const trip = await device.invoke<number>("add_task", { listId, title: "Plan the spring trip", sectionId: null, dueDate: "2027-04-02" });
    const tickets = await device.invoke<number>("add_subtask", { parentId: trip, title: "Book train tickets" });
    await device.invoke("add_subtask", { parentId: trip, title: "Pack the bags" });
    await device.invoke("add_subtask", { parentId: trip, title: "Ask Ana to water the plants" });
    await device.invoke("set_completed", { taskId: tickets, completed: true, completedOn: "2027-03-01" });
    await device.invoke("set_recurrence", { taskId: trip, recurrence: '{"type":"months","n":3,"day":2}' });
    await device.invoke("set_notes", { taskId: trip, notes: "Lisbon first, then the coast.\nKeep the receipts for the expense report." });
    const home = await device.invoke<string>("add_note_tag", { name: "Home", color: "#16a34a" });
    const travel = await device.invoke<string>("add_note_tag", { name: "Travel", color: "#1a73e8" });
    const uuid = (await device.invoke<Task[]>("list_tasks", { listId })).find((t) => t.id === trip)!.uuid;
    await device.invoke("add_entity_tag", { entityKind: "task", entityUuid: uuid, tagUuid: home });
    await device.invoke("add_entity_tag", { entityKind: "task", entityUuid: uuid, tagUuid: travel });
    await device.invoke("add_task", { listId, title: "Renew the passport", sectionId: null, dueDate: "2027-03-15" });
  };

  it("the panel beside the tasks at 1280 and as an overlay at 700", async () => {
    const { device, page } = await withTasks(road, seed);
    await taskRow(page, "Plan the spring trip").dblclick();
    await details(page).getByText("1 of 3").waitFor();
    await details(page).getByText("Travel").waitFor();
    await page.screenshot({ path: "../build/shots/details-1280.png" });
    // one page at a time on a device: the bridge streams its events to one
    await page.context().close();
    const narrow = await device.open("/#/todo", NARROW);
    await taskRow(narrow, "Plan the spring trip").dblclick();
    await details(narrow).getByText("1 of 3").waitFor();
    await narrow.screenshot({ path: "../build/shots/details-700.png" });
    await narrow.keyboard.press("Escape");
    await expect.poll(() => details(narrow).count()).toBe(0);
  });
});

describe("due-today notifications", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("announce each open task due today once, from nine o'clock", async () => {
    const { device, page, tasks } = await withTasks(road, async (device, listId) => {
      for (const [title, due] of [["Pay rent", "2027-01-31"], ["Call Ana", "2027-01-31"], ["Done already", "2027-01-31"], ["Tomorrow's", "2027-02-01"]]) {
        await device.invoke("add_task", { listId, title, sectionId: null, dueDate: due });
      }
      const done = (await device.invoke<Task[]>("list_tasks", { listId })).find((t) => t.title === "Done already")!;
      await device.invoke("set_completed", { taskId: done.id, completed: true, completedOn: "2027-01-30" });
    });
    await page.clock.install({ time: new Date(2027, 0, 31, 8, 59, 0) });
    await page.reload();
    await page.getByRole("button", { name: "Enable due notifications" }).click();
    await page.getByRole("button", { name: "Disable due notifications" }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem("ui:todo_notifications"))).toBe("1");
    await page.waitForTimeout(1500);
    expect(await device.notifications()).toEqual([]);

    await page.clock.runFor(90_000);
    // the road's stand-in for the notification service posts each one to the
    // bridge on its own request, so two shown together may arrive either way round
    const byBody = async () => (await device.notifications()).sort((a, b) => a.body.localeCompare(b.body));
    await expect.poll(byBody, POLL).toEqual([
      { title: "Due today", body: "Call Ana" },
      { title: "Due today", body: "Pay rent" },
    ]);

    // a later change runs another check, which finds nobody new
    const composer = page.getByPlaceholder("Add a task and press Enter…");
    await composer.fill("Buy stamps");
    await composer.press("Enter");
    await taskRow(page, "Buy stamps").waitFor();
    await page.clock.runFor(61_000);
    await page.waitForTimeout(1500);
    expect(await device.notifications()).toHaveLength(2);
    const uuids = (await tasks()).filter((t) => t.title === "Pay rent" || t.title === "Call Ana").map((t) => t.uuid);
    const stored = await page.evaluate(() => localStorage.getItem("ui:notified:2027-01-31"));
    expect(JSON.parse(stored ?? "null")?.sort()).toEqual(uuids.sort());
    expect(device.errors).toEqual([]);
  });
});
