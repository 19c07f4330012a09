// The Todo screen on the real road: lists, groups and nesting by drag, the
// selection of each pane, sections from creation to deletion, the composer's
// target section and the due badge across midnight.
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { realRoad, POLL_MS, ROAD_TIMEOUT, type Device } from "./support/realRoad";

interface List {
  id: number;
  uuid: string;
  name: string;
  parentId: number | null;
  kind: string;
}
interface Task {
  id: number;
  title: string;
  sectionId: number | null;
}

// the road answers slowly on a busy machine
const POLL = { timeout: POLL_MS };

const sidebar = (page: Page) => page.locator('[data-tour="todo-sidebar"]');
/** The sidebar row of the list or group named `name`. */
const row = (page: Page, name: string) =>
  sidebar(page).getByRole("listitem").filter({ has: page.getByText(name, { exact: true }) });
const heading = (scope: Page | Locator) => scope.getByRole("heading", { level: 2 }).first();

async function addList(page: Page, name: string, kind: "List" | "Group" = "List") {
  if (kind === "Group") await sidebar(page).getByRole("radio", { name: "Group" }).click();
  const field = sidebar(page).getByRole("textbox", { name: "Name of the new list" });
  await field.fill(name);
  await field.press("Enter");
  await row(page, name).waitFor();
}

const listNamed = async (device: Device, name: string) => (await device.invoke<List[]>("list_lists")).find((l) => l.name === name)!;

async function signedIn(road: ReturnType<typeof realRoad>, path = "/#/todo") {
  const device = await road.device();
  await device.signUp();
  const page = await device.open(path);
  await row(page, "Tasks").waitFor();
  return { device, page };
}

const localDate = (d: Date) =>
  `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;

describe("Todo lists", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("nests Work into Home by a drop on Home's middle third, and Home counts Work's tasks", async () => {
    const { device, page } = await signedIn(road);
    await addList(page, "Home");
    await addList(page, "Work");
    await addList(page, "Areas", "Group");
    // the switch goes back to "List" after a group
    expect(await sidebar(page).getByRole("radio", { name: "List" }).getAttribute("aria-checked")).toBe("true");
    expect(await sidebar(page).getByRole("textbox").getAttribute("placeholder")).toBe("New list…");
    // a group is a heading, not a button that selects
    expect(await row(page, "Areas").getByRole("button", { name: "Areas" }).count()).toBe(0);

    const home = await listNamed(device, "Home");
    const work = await listNamed(device, "Work");
    await device.invoke("add_task", { listId: home.id, title: "Paint the door", sectionId: null, dueDate: null });
    await device.invoke("add_task", { listId: work.id, title: "Send the report", sectionId: null, dueDate: null });
    await row(page, "Home").getByText("1", { exact: true }).waitFor();

    const target = row(page, "Home");
    const box = (await target.boundingBox())!;
    await row(page, "Work").dragTo(target, { targetPosition: { x: box.width / 2, y: box.height / 2 } });

    await expect.poll(async () => (await listNamed(device, "Work")).parentId, POLL).toBe(home.id);
    await expect.poll(() => row(page, "Work").getAttribute("style"), POLL).toContain("padding-left: 1.125rem");
    await row(page, "Home").getByText("2", { exact: true }).waitFor();
    await row(page, "Home").getByRole("button", { name: "Collapse" }).click();
    await row(page, "Work").waitFor({ state: "detached" });
    expect(device.errors).toEqual([]);
  });

  it("keeps each pane's own selection across a reload", async () => {
    const { device, page } = await signedIn(road);
    await addList(page, "Home");
    await addList(page, "Work");
    await row(page, "Work").getByRole("button").last().click();
    await heading(page.getByRole("region", { name: "Todo pane (active)" })).filter({ hasText: "Work" }).waitFor();

    await page.getByRole("button", { name: "Todo" }).first().click();
    await page.getByRole("menuitem", { name: "Split view" }).click();
    const second = page.getByRole("region", { name: "Todo pane (active)" });
    await second.waitFor();
    await row(page, "Home").getByRole("button").last().click();
    await heading(second).filter({ hasText: "Home" }).waitFor();

    await page.reload();
    await page.getByRole("region", { name: "Todo pane", exact: true }).waitFor();
    const panes = page.getByRole("region", { name: /^Todo pane/ });
    const titles = async () => Promise.all([0, 1].map((i) => panes.nth(i).locator("header h2").first().textContent()));
    await expect.poll(titles, POLL).toEqual(["Work", "Home"]);
    const stored = await page.evaluate(() => [localStorage.getItem("qiro_todo_active_list"), localStorage.getItem("qiro_todo_active_list~2")]);
    expect(stored).toEqual([(await listNamed(device, "Work")).uuid, (await listNamed(device, "Home")).uuid]);
  });
});

describe("Todo sections", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("adds, renames, archives, unarchives and deletes a section, leaving its tasks unsectioned", async () => {
    const { device, page } = await signedIn(road);
    const tasks = await listNamed(device, "Tasks");
    await page.getByRole("button", { name: "+ Add section" }).click();
    const field = page.getByPlaceholder("Section name…");
    await field.fill("Errands");
    await field.press("Enter");
    await page.getByRole("heading", { level: 3, name: "Errands" }).dblclick();
    const rename = page.getByRole("textbox", { name: "Rename" });
    await rename.fill("Shopping");
    await rename.press("Enter");
    const header = page.getByRole("heading", { level: 3, name: "Shopping" });
    await header.waitFor();
    expect(await header.getAttribute("title")).toBe("Double-click to rename");

    // the composer adds to the selected section
    await header.click();
    await page.getByText("Adding to Shopping").waitFor();
    const composer = page.getByPlaceholder("Add a task and press Enter…");
    await composer.fill("Milk");
    await composer.press("Enter");
    await page.getByRole("region", { name: "Shopping" }).getByText("Milk").waitFor();

    await page.getByRole("button", { name: "Show archived" }).click();
    await page.getByRole("region", { name: "Shopping" }).hover();
    await page.getByRole("button", { name: "Archive section" }).click();
    await page.getByText("Archived sections (1)").waitFor();
    // the section stays selected but archived: a new task goes without a section
    await page.getByText("Adding to Shopping").waitFor({ state: "detached" });
    await composer.fill("Bread");
    await composer.press("Enter");
    await expect
      .poll(async () => (await device.invoke<Task[]>("list_tasks", { listId: tasks.id })).find((t) => t.title === "Bread")?.sectionId, POLL)
      .toBeNull();

    await page.getByRole("button", { name: "Unarchive section" }).click();
    await page.getByText("Archived sections (1)").waitFor({ state: "detached" });
    await page.getByRole("region", { name: "Shopping" }).hover();
    await page.getByRole("button", { name: "Delete section" }).click();
    const dialog = page.getByRole("alertdialog", { name: "Delete section" });
    await dialog.getByText(`Delete the section "Shopping"? Its tasks won't be deleted — they'll move out of the section.`).waitFor();
    await dialog.getByRole("button", { name: "Delete", exact: true }).click();
    await page.getByRole("heading", { level: 3, name: "Shopping" }).waitFor({ state: "detached" });
    await expect
      .poll(async () => (await device.invoke<Task[]>("list_tasks", { listId: tasks.id })).map((t) => [t.title, t.sectionId]), POLL)
      .toEqual(expect.arrayContaining([["Milk", null], ["Bread", null]]));
    expect(device.errors).toEqual([]);
  });
});

describe("Todo due badge", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("counts tasks due yesterday and today, and follows past midnight within a minute", async () => {
    const device = await road.device();
    await device.signUp();
    const now = new Date();
    const lateTonight = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 23, 59, 0);
    const day = (offset: number) => localDate(new Date(now.getFullYear(), now.getMonth(), now.getDate() + offset));
    const tasks = await listNamed(device, "Tasks");
    for (const [title, due] of [["Yesterday's", day(-1)], ["Today's", day(0)], ["Tomorrow's", day(1)]]) {
      await device.invoke("add_task", { listId: tasks.id, title, sectionId: null, dueDate: due });
    }
    const page = await device.open("/#/todo");
    await page.clock.install({ time: lateTonight });
    await page.reload();
    await row(page, "Tasks").getByLabel("2 due or overdue").waitFor();
    await page.clock.runFor(2 * 60_000);
    await row(page, "Tasks").getByLabel("3 due or overdue").waitFor();
  });
});

describe("Todo tags and the view filter", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("tags a list from its menu and filters the tree to it with its ancestors", async () => {
    const device = await road.device();
    await device.signUp();
    const add = (name: string) => device.invoke<number>("add_task_list", { name, kind: "list" });
    const home = await add("Home");
    await device.invoke("move_list_into", { draggedId: await add("Work"), newParentId: home });
    await add("Errands");
    const work = await listNamed(device, "Work");
    // commands sent past the page do not notify it, so the page opens on what they made
    const page = await device.open("/#/todo");
    await expect.poll(() => row(page, "Work").getAttribute("style"), POLL).toContain("padding-left: 1.125rem");

    await row(page, "Work").getByText("Work", { exact: true }).click({ button: "right" });
    await page.getByRole("menuitem", { name: "Tags…" }).click();
    const find = page.getByPlaceholder("Find or create a tag…");
    await find.fill("Office");
    await find.press("Enter");
    await expect.poll(async () => (await device.invoke<any[]>("list_entity_tags")).map((l) => [l.entityKind, l.entityUuid]), POLL).toEqual([
      ["list", work.uuid],
    ]);
    await page.keyboard.press("Escape");

    await page.getByRole("button", { name: "Filter by tag" }).click();
    const field = page.getByPlaceholder("Filter by tag… (! excludes)");
    await field.fill("Office");
    await field.press("Enter");
    await page.keyboard.press("Escape");
    await row(page, "Errands").waitFor({ state: "detached" });
    await row(page, "Tasks").waitFor({ state: "detached" });
    await row(page, "Home").waitFor();
    await row(page, "Work").waitFor();
    expect(device.errors).toEqual([]);
  });
});
