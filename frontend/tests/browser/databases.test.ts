// Note databases on the real road: a first table with a column of each
// type and typed cells; select options and their ids; two quick commits in
// one row; a table view losing its table; the default view, hidden and shown
// again, in the tabs and the sidebar; currency codes and the locale.
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { ROAD_TIMEOUT, realRoad, type Device } from "./support/realRoad";

interface StoredField {
  uuid: string;
  name: string;
  fieldType: string;
  config: string;
}
interface StoredRow {
  uuid: string;
  data: string;
}
interface StoredView {
  uuid: string;
  name: string;
  isDefault: boolean;
  visible: boolean;
}

// the bridge answers in turn, behind every screen's refetches: on a busy
// machine a write can wait that long
const eventually = <T,>(fn: () => T | Promise<T>) => expect.poll(fn, { timeout: 60_000 });

const addDatabase = (device: Device, title = "Household") =>
  device.invoke<string>("add_note_page", { parentUuid: null, title, kind: "database", uuid: null });
const addTable = (device: Device, pageUuid: string, name: string) => device.invoke<string>("add_note_db_table", { pageUuid, name });
const addField = (device: Device, tableUuid: string, name: string, fieldType: string, config = "{}") =>
  device.invoke<string>("add_note_db_field", { tableUuid, name, fieldType, config });
const fields = (device: Device, tableUuid: string) => device.invoke<StoredField[]>("list_note_db_fields", { tableUuid });
const rows = (device: Device, tableUuid: string) => device.invoke<StoredRow[]>("list_note_db_rows", { tableUuid });
const views = (device: Device, pageUuid: string) => device.invoke<StoredView[]>("list_note_db_views", { pageUuid });
const tablesOf = (device: Device, pageUuid: string) => device.invoke<{ uuid: string }[]>("list_note_db_tables", { pageUuid });
const rowData = async (device: Device, tableUuid: string) => (await rows(device, tableUuid)).map((r) => JSON.parse(r.data));

async function openNotes(device: Device): Promise<Page> {
  const page = await device.open("/#/notes");
  await page.getByRole("region", { name: "Notes pane (active)" }).waitFor();
  return page;
}

const tabs = (page: Page) => page.getByRole("toolbar", { name: "Tables and views" });
const tabNames = (page: Page) => tabs(page).getByRole("button").evaluateAll((els) => els.map((el) => el.textContent?.trim() ?? ""));
const litTabs = (page: Page) => tabs(page).locator('[aria-pressed="true"]').evaluateAll((els) => els.map((el) => el.textContent?.trim() ?? ""));
const dialog = (page: Page, name: string) => page.getByRole("dialog", { name });
const gridRow = (page: Page, n = 0) => page.locator("tbody tr").nth(n);
const cell = (scope: Locator, column: string) => scope.getByLabel(column, { exact: true });
const header = (page: Page, column: string) => page.locator("thead").getByRole("button", { name: column, exact: true });

/** Adds a column through the header's "Add column" (or the first-column button). */
async function addColumn(page: Page, name: string, type: string, first = false) {
  await page.getByRole("button", { name: first ? "Add the first column" : "Add column" }).click();
  const d = dialog(page, "New column");
  await d.getByRole("textbox", { name: "Column name" }).fill(name);
  await d.getByRole("combobox", { name: "Column type" }).selectOption({ label: type });
  return d;
}

// each journey makes many writes, each behind the refetches of every screen
describe("note databases", { timeout: ROAD_TIMEOUT * 3 }, () => {
  const road = realRoad();

  it("adds the first table, a column of each type, and writes typed cells", async () => {
    const a = await road.device();
    await a.signUp();
    const pageUuid = await addDatabase(a);
    const page = await openNotes(a);

    await page.getByRole("button", { name: "Add the first table" }).click();
    const named = dialog(page, "New table");
    const submit = named.getByRole("button", { name: "Add table" });
    expect(await submit.isDisabled()).toBe(true);
    await named.getByRole("textbox", { name: "Name" }).fill("  Budget ");
    await submit.click();
    await eventually(async () => (await a.invoke<{ name: string }[]>("list_note_db_tables", { pageUuid })).map((t) => t.name)).toEqual(["Budget"]);
    const [{ uuid: table }] = await tablesOf(a, pageUuid);
    await eventually(() => litTabs(page)).toEqual(["Budget"]);

    await (await addColumn(page, "Item", "Text", true)).getByRole("button", { name: "Add column" }).click();
    await header(page, "Item").waitFor();
    await (await addColumn(page, "Amount", "Number")).getByRole("button", { name: "Add column" }).click();
    await (await addColumn(page, "Due", "Date")).getByRole("button", { name: "Add column" }).click();
    await (await addColumn(page, "Paid", "Checkbox")).getByRole("button", { name: "Add column" }).click();

    // options: "In progress" twice gets the ids in-progress and in-progress-2; Enter adds
    const status = await addColumn(page, "Status", "Select");
    const option = status.getByRole("textbox", { name: "Add option…" });
    await option.fill("In progress");
    await option.press("Enter");
    await option.fill("In progress");
    await status.getByRole("button", { name: "Add", exact: true }).click();
    await option.fill("!!!");
    await option.press("Enter");
    await status.getByRole("button", { name: "Remove option !!!" }).click();
    await status.getByRole("button", { name: "Add column" }).click();

    const cost = await addColumn(page, "Cost", "Currency");
    await cost.getByRole("textbox", { name: "Currency (USD)" }).fill(" eur ");
    await cost.getByRole("textbox", { name: "Decimals" }).fill("2");
    await cost.getByRole("button", { name: "Add column" }).click();

    await eventually(async () => (await fields(a, table)).map((f) => [f.name, f.fieldType, f.config])).toEqual([
      ["Item", "text", "{}"],
      ["Amount", "number", "{}"],
      ["Due", "date", "{}"],
      ["Paid", "checkbox", "{}"],
      ["Status", "select", '{"options":[{"id":"in-progress","label":"In progress"},{"id":"in-progress-2","label":"In progress"}]}'],
      ["Cost", "currency", '{"decimals":2,"currency":"EUR"}'],
    ]);
    const byName = Object.fromEntries((await fields(a, table)).map((f) => [f.name, f.uuid]));

    await page.getByRole("button", { name: "New row" }).click();
    await eventually(async () => (await rows(a, table)).map((r) => r.data)).toEqual(["{}"]);
    const line = gridRow(page);

    // "$12.50" stores 12.5; letters write nothing; clearing removes the key
    await cell(line, "Amount").click();
    await cell(line, "Amount").fill("$12.50");
    await cell(line, "Amount").press("Enter");
    await eventually(() => rowData(a, table)).toEqual([{ [byName.Amount]: 12.5 }]);
    await eventually(() => cell(line, "Amount").textContent()).toBe("12.5");
    await cell(line, "Amount").click();
    await cell(line, "Amount").fill("twelve");
    await cell(line, "Amount").press("Enter");
    await eventually(() => cell(line, "Amount").textContent()).toBe("12.5");
    expect(await rowData(a, table)).toEqual([{ [byName.Amount]: 12.5 }]);
    await cell(line, "Amount").click();
    await cell(line, "Amount").fill("");
    await cell(line, "Amount").press("Tab");
    await eventually(() => rowData(a, table)).toEqual([{}]);

    await cell(line, "Due").fill("2026-12-24");
    await cell(line, "Status").selectOption({ label: "In progress" });
    await cell(line, "Cost").click();
    await cell(line, "Cost").fill("1,234.5");
    await cell(line, "Cost").press("Enter");
    await eventually(() => rowData(a, table)).toEqual([{ [byName.Due]: "2026-12-24", [byName.Status]: "in-progress", [byName.Cost]: 1234.5 }]);
    await eventually(() => cell(line, "Cost").textContent()).toBe("€1,234.50");
    await cell(line, "Status").selectOption({ label: "—" });
    await eventually(() => rowData(a, table)).toEqual([{ [byName.Due]: "2026-12-24", [byName.Cost]: 1234.5 }]);

    // the row goes at once, without a question
    await line.hover();
    await line.getByRole("button", { name: "Delete row" }).click();
    await eventually(async () => (await rows(a, table)).length).toBe(0);
    expect(await a.dialogs()).toEqual([]);
    expect(a.errors).toEqual([]);
  });

  it("keeps a ticked box and a changed text of one row made at once, across a reload", async () => {
    const a = await road.device();
    await a.signUp();
    const pageUuid = await addDatabase(a);
    const table = await addTable(a, pageUuid, "Chores");
    const text = await addField(a, table, "Task", "text");
    const done = await addField(a, table, "Done", "checkbox");
    await a.invoke("add_note_db_row", { tableUuid: table, data: JSON.stringify({ [text]: "Sweep" }) });
    const page = await openNotes(a);

    const line = gridRow(page);
    await eventually(() => cell(line, "Task").inputValue()).toBe("Sweep");
    await cell(line, "Task").fill("Sweep the porch");
    // the tick takes the focus from the text: two commits of one row before any refetch
    await cell(line, "Done").click();
    await eventually(() => rowData(a, table)).toEqual([{ [text]: "Sweep the porch", [done]: true }]);
    await cell(line, "Done").click();
    await eventually(() => rowData(a, table)).toEqual([{ [text]: "Sweep the porch", [done]: false }]);

    await page.reload();
    await eventually(() => cell(gridRow(page), "Task").inputValue()).toBe("Sweep the porch");
    expect(await cell(gridRow(page), "Done").isChecked()).toBe(false);
    expect(a.errors).toEqual([]);
  });

  it("shows a table view on the first remaining table once its own is deleted, then says it has none", async () => {
    const a = await road.device();
    await a.signUp();
    const pageUuid = await addDatabase(a);
    const first = await addTable(a, pageUuid, "Groceries");
    const second = await addTable(a, pageUuid, "Hardware");
    await addField(a, first, "Grocery", "text");
    await addField(a, second, "Tool", "text");
    await a.invoke("add_note_db_view", {
      pageUuid,
      name: "Shopping",
      viewType: "table",
      config: JSON.stringify({ table_uuid: first, columns: null, sort: [] }),
    });
    const page = await openNotes(a);
    await header(page, "Grocery").waitFor();
    expect(await tabNames(page)).toEqual(["Shopping", "Groceries", "Hardware", "Manage"]);
    expect(await litTabs(page)).toEqual(["Shopping"]);

    await page.getByRole("button", { name: "Manage tables and views" }).click();
    await a.queueDialogs({ kind: "message", answer: false });
    await page.locator(`[data-table-uuid="${first}"]`).getByRole("button", { name: "Delete table" }).click();
    await eventually(async () => (await a.dialogs()).map((d) => d.message)).toEqual([
      `Delete table "Groceries" and all its rows? This can't be undone.`,
    ]);
    expect((await tablesOf(a, pageUuid)).length).toBe(2);
    await a.queueDialogs({ kind: "message", answer: true });
    await page.locator(`[data-table-uuid="${first}"]`).getByRole("button", { name: "Delete table" }).click();
    await eventually(async () => (await tablesOf(a, pageUuid)).map((t) => t.uuid)).toEqual([second]);

    await tabs(page).getByRole("button", { name: "Shopping" }).click();
    await header(page, "Tool").waitFor();
    expect(await litTabs(page)).toEqual(["Shopping"]);

    await page.getByRole("button", { name: "Manage tables and views" }).click();
    await a.queueDialogs({ kind: "message", answer: true });
    await page.locator(`[data-table-uuid="${second}"]`).getByRole("button", { name: "Delete table" }).click();
    await page.getByText("No tables yet.").waitFor();
    await tabs(page).getByRole("button", { name: "Shopping" }).click();
    await page.getByText("This view has no table — add one in Manage.").waitFor();
    expect(a.errors).toEqual([]);
  });

  it("makes a view the default and hides and shows it, in the tabs and the sidebar", async () => {
    const a = await road.device();
    await a.signUp();
    const pageUuid = await addDatabase(a, "Library");
    const table = await addTable(a, pageUuid, "Books");
    await addField(a, table, "Title", "text");
    const page = await openNotes(a);

    // two views through the dialog: a table view and a dashboard
    await page.getByRole("button", { name: "Manage tables and views" }).click();
    await page.getByText("No views yet.").waitFor();
    for (const [name, type] of [
      ["Reading list", "Table"],
      ["Overview", "Dashboard"],
    ]) {
      await page.getByRole("button", { name: "New view" }).click();
      const d = dialog(page, "New view");
      await d.getByRole("textbox", { name: "View name" }).fill(name);
      await d.getByRole("combobox", { name: "View type" }).selectOption({ label: type });
      await d.getByRole("button", { name: "Add view" }).click();
      await eventually(() => litTabs(page)).toEqual([name]);
      if (type === "Table") await page.getByRole("button", { name: "Manage tables and views" }).click();
    }
    const [reading, overview] = await views(a, pageUuid);
    expect(
      (await a.invoke<{ viewType: string; config: string }[]>("list_note_db_views", { pageUuid })).map((v) => [v.viewType, v.config]),
    ).toEqual([
      ["table", JSON.stringify({ table_uuid: table, columns: null, sort: [] })],
      ["dashboard", '{"widgets":[]}'],
    ]);
    await page.getByText("This dashboard has no widgets yet.").waitFor();

    // the sidebar lists the visible views, then the visible tables
    const tree = page.getByRole("tree", { name: "Pages" });
    await tree.getByRole("treeitem", { name: "Library" }).getByRole("button", { name: "Expand" }).click();
    const entries = () => tree.locator("[data-entry-uuid]").evaluateAll((els) => els.map((el) => el.textContent?.trim() ?? ""));
    await eventually(entries).toEqual(["Reading list", "Overview", "Books"]);

    // the second view becomes the default: it is set, then the other cleared
    await page.getByRole("button", { name: "Manage tables and views" }).click();
    await page.locator(`[data-view-uuid="${overview.uuid}"]`).getByRole("button", { name: "Make default view" }).click();
    await eventually(async () => (await views(a, pageUuid)).map((v) => v.isDefault)).toEqual([false, true]);
    await page.locator(`[data-view-uuid="${overview.uuid}"]`).getByRole("button", { name: "Default view" }).waitFor();
    await page.locator(`[data-view-uuid="${reading.uuid}"]`).getByRole("button", { name: "Make default view" }).click();
    await eventually(async () => (await views(a, pageUuid)).map((v) => v.isDefault)).toEqual([true, false]);

    // hidden: gone from the tabs and the sidebar; shown: back in both
    await page.locator(`[data-view-uuid="${reading.uuid}"]`).getByRole("button", { name: "Hide from sidebar" }).click();
    await eventually(() => tabNames(page)).toEqual(["Overview", "Books", "Manage"]);
    await eventually(entries).toEqual(["Overview", "Books"]);
    // the default view shows with no selection, even hidden
    await tree.getByRole("treeitem", { name: "Library" }).click();
    await header(page, "Title").waitFor();
    expect(await litTabs(page)).toEqual([]);

    await page.getByRole("button", { name: "Manage tables and views" }).click();
    await page.locator(`[data-view-uuid="${reading.uuid}"]`).getByRole("button", { name: "Show in sidebar" }).click();
    await eventually(() => tabNames(page)).toEqual(["Reading list", "Overview", "Books", "Manage"]);
    await eventually(entries).toEqual(["Reading list", "Overview", "Books"]);

    // a sidebar entry opens its view in the open page, and is what a reload shows
    await tree.locator(`[data-entry-uuid="${overview.uuid}"]`).click();
    await eventually(() => litTabs(page)).toEqual(["Overview"]);
    await page.reload();
    await eventually(() => litTabs(page)).toEqual(["Overview"]);

    // renaming sends the name; deleting asks first
    await page.getByRole("button", { name: "Manage tables and views" }).click();
    await page.locator(`[data-view-uuid="${overview.uuid}"]`).getByRole("button", { name: "Rename view" }).click();
    const rename = dialog(page, "Rename view");
    await rename.getByRole("textbox", { name: "Name" }).fill("Dashboard");
    await rename.getByRole("button", { name: "Save" }).click();
    await eventually(async () => (await views(a, pageUuid)).map((v) => v.name)).toEqual(["Reading list", "Dashboard"]);
    // the question names what the screen shows: wait for the new name to be read back
    await eventually(() => page.locator(`[data-view-uuid="${overview.uuid}"]`).textContent()).toContain("Dashboard");
    await a.queueDialogs({ kind: "message", answer: true });
    await page.locator(`[data-view-uuid="${overview.uuid}"]`).getByRole("button", { name: "Delete view" }).click();
    await eventually(async () => (await views(a, pageUuid)).map((v) => v.name)).toEqual(["Reading list"]);
    expect((await a.dialogs()).map((d) => d.message)).toEqual(['Delete view "Dashboard"?']);
    expect(a.errors).toEqual([]);
  });

  it("formats a currency code the locale knows, and plain numbers for one it refuses", async () => {
    const a = await road.device();
    await a.signUp();
    const pageUuid = await addDatabase(a);
    const table = await addTable(a, pageUuid, "Trips");
    const eur = await addField(a, table, "Euro", "currency", '{"decimals":2,"currency":"EUR"}');
    const bad = await addField(a, table, "Odd", "currency", '{"decimals":2,"currency":"EURO"}');
    const plain = await addField(a, table, "Dollars", "currency");
    await a.invoke("add_note_db_row", { tableUuid: table, data: JSON.stringify({ [eur]: 1234.5, [bad]: 1234.5, [plain]: -0.001 }) });
    const page = await openNotes(a);
    const line = gridRow(page);
    await eventually(() => cell(line, "Euro").textContent()).toBe("€1,234.50");
    expect(await cell(line, "Odd").textContent()).toBe("1,234.50");
    expect(await cell(line, "Dollars").textContent()).toBe("$0");

    // the column dialog keeps the code as typed, upper-cased; Escape closes it without a word
    await header(page, "Odd").click();
    const edit = dialog(page, "Edit column");
    expect(await edit.getByRole("textbox", { name: "Currency (USD)" }).inputValue()).toBe("EURO");
    await edit.getByRole("textbox", { name: "Currency (USD)" }).fill("jpy");
    await edit.getByRole("textbox", { name: "Decimals" }).fill("0");
    await edit.getByRole("button", { name: "Save" }).click();
    await eventually(() => cell(line, "Odd").textContent()).toBe("¥1,235");
    await header(page, "Odd").click();
    // the title bar drags the dialog along
    const bar = edit.getByTestId("db-dialog-title-bar");
    const before = (await edit.boundingBox())!;
    const grip = (await bar.boundingBox())!;
    await page.mouse.move(grip.x + 40, grip.y + 10);
    await page.mouse.down();
    await page.mouse.move(grip.x + 140, grip.y + 70, { steps: 5 });
    await page.mouse.up();
    const after = (await edit.boundingBox())!;
    expect([Math.round(after.x - before.x), Math.round(after.y - before.y)]).toEqual([100, 60]);
    await page.keyboard.press("Escape");
    await edit.waitFor({ state: "detached" });
    expect((await fields(a, table)).find((f) => f.uuid === bad)?.config).toBe('{"decimals":0,"currency":"JPY"}');
    expect(a.errors).toEqual([]);
  });
});
