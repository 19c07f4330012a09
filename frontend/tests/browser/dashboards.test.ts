// Database dashboards on the real road: a stat's change in date order; a
// formula over two tables and its errors in the dialog and on the card;
// folds that outlive a reload; a one-point line chart and its hover; stored
// widgets without ids rewritten after a move with an unknown type intact;
// progress bars against goals and deleting a widget.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { POLL_MS, ROAD_TIMEOUT, realRoad, type Device } from "./support/realRoad";

// the bridge answers in turn, behind every screen's refetches: on a busy
// machine a write can wait that long
const eventually = <T,>(fn: () => T | Promise<T>) => expect.poll(fn, { timeout: POLL_MS });

interface Seeded {
  pageUuid: string;
  tables: Record<string, string>;
  fields: Record<string, string>;
}

/**
 * A database page with the given tables, each {name: {field: type}} and its
 * rows by field name, and one dashboard view holding `widgets`, where
 * "$Table" and "$Table.field" stand for the uuids.
 */
async function seed(
  device: Device,
  tables: Record<string, { fields: Record<string, string>; rows: Record<string, unknown>[] }>,
  widgets: (ids: Seeded) => object[],
): Promise<Seeded & { viewUuid: string }> {
  const pageUuid = await device.invoke<string>("add_note_page", { parentUuid: null, title: "Household", kind: "database", uuid: null });
  const seeded: Seeded = { pageUuid, tables: {}, fields: {} };
  for (const [name, { fields, rows }] of Object.entries(tables)) {
    const tableUuid = await device.invoke<string>("add_note_db_table", { pageUuid, name });
    seeded.tables[name] = tableUuid;
    for (const [field, fieldType] of Object.entries(fields)) {
      const config = fieldType === "currency" ? '{"currency":"EUR"}' : "{}";
      seeded.fields[`${name}.${field}`] = await device.invoke<string>("add_note_db_field", { tableUuid, name: field, fieldType, config });
    }
    for (const row of rows) {
      const data = Object.fromEntries(Object.entries(row).map(([field, value]) => [seeded.fields[`${name}.${field}`], value]));
      await device.invoke("add_note_db_row", { tableUuid, data: JSON.stringify(data) });
    }
  }
  const viewUuid = await device.invoke<string>("add_note_db_view", {
    pageUuid,
    name: "Overview",
    viewType: "dashboard",
    config: JSON.stringify({ widgets: widgets(seeded) }),
  });
  return { ...seeded, viewUuid };
}

const storedWidgets = async (device: Device, pageUuid: string) => {
  const [view] = await device.invoke<{ config: string }[]>("list_note_db_views", { pageUuid });
  return (JSON.parse(view.config) as { widgets: Record<string, unknown>[] }).widgets;
};

async function openDashboard(device: Device): Promise<Page> {
  const page = await device.open("/#/notes");
  await page.getByRole("region", { name: "Overview" }).waitFor();
  return page;
}

const card = (page: Page, name: string) => page.getByRole("article", { name, exact: true });

describe("database dashboards", { timeout: ROAD_TIMEOUT * 2 }, () => {
  const road = realRoad();

  it("shows a stat's change in date order and a formula over two tables, with its errors", async () => {
    const a = await road.device();
    await a.signUp();
    const { pageUuid } = await seed(
      a,
      {
        Ledger: { fields: { day: "date", amount: "number" }, rows: [{ day: "2027-01-02", amount: 7 }, { day: "2027-01-01", amount: 10 }] },
        Savings: { fields: { amount: "currency" }, rows: [{ amount: 1200 }, { amount: 300.5 }] },
        Buckets: { fields: { amount: "number" }, rows: [{ amount: 500 }] },
      },
      ({ tables, fields }) => [
        { id: "s", type: "stat", title: "Change", table_uuid: tables.Ledger, field: fields["Ledger.amount"], agg: "delta" },
        { id: "f", type: "formula", title: "Free", formula: "sum(Savings.amount) - sum(Buckets.amount)", format: "auto", currency: null },
      ],
    );
    const page = await openDashboard(a);

    const stat = card(page, "Change").locator("[data-stat-value]");
    await eventually(() => stat.textContent()).toBe("-3");
    const colours = await stat.evaluate((el) => {
      const probe = document.createElement("span");
      probe.className = "text-destructive";
      document.body.append(probe);
      const want = getComputedStyle(probe).color;
      probe.remove();
      return [getComputedStyle(el).color, want];
    });
    expect(colours[0]).toBe(colours[1]);
    // the first reference names a currency field in euros
    await eventually(() => card(page, "Free").locator("[data-formula-value]").textContent()).toBe("€1,000.5");

    await page.getByRole("button", { name: "Add widget" }).click();
    const dialog = page.getByRole("dialog", { name: "Add widget" });
    await dialog.getByRole("combobox", { name: "Kind" }).selectOption({ label: "Formula" });
    await dialog.getByRole("textbox", { name: "Title" }).fill("Broken");
    const formula = dialog.getByRole("textbox", { name: "Formula" });
    await formula.pressSequentially("3 % 2");
    await dialog.getByText("unexpected character '%' (at 2)").waitFor();
    await formula.fill("1/0");
    expect(await dialog.getByRole("status").count()).toBe(0);
    await dialog.getByRole("button", { name: "Add widget" }).click();
    await eventually(async () => (await storedWidgets(a, pageUuid)).map((w) => [w.type, w.formula])).toEqual([
      ["stat", undefined],
      ["formula", "sum(Savings.amount) - sum(Buckets.amount)"],
      ["formula", "1/0"],
    ]);
    await card(page, "Broken").getByText("division by zero").waitFor();
    expect(a.errors).toEqual([]);
  });

  it("keeps a fold over a reload and writes made-up ids after a move, an unknown widget intact", async () => {
    const a = await road.device();
    await a.signUp();
    const gauge = { type: "gauge", needle: { min: 0, max: 9 }, title: "Pressure" };
    const { pageUuid, viewUuid } = await seed(a, { Ledger: { fields: { amount: "number" }, rows: [{ amount: 4 }] } }, ({ tables, fields }) => [
      { type: "stat", title: "Top", table_uuid: tables.Ledger, field: fields["Ledger.amount"], agg: "sum" },
      { type: "heading", title: "Money" },
      { type: "formula", title: "One", formula: "1" },
      { type: "heading", title: "Detail", level: 3 },
      gauge,
      { type: "heading", title: "Later" },
    ]);
    const page = await openDashboard(a);
    await card(page, "Pressure").getByText("This widget was made by a newer version of Qirō. It's preserved, but can't render here.").waitFor();
    expect(await card(page, "Pressure").getByRole("button", { name: "Edit widget" }).count()).toBe(0);

    const money = page.locator('[data-widget="w1"]');
    await money.getByRole("button", { name: "Collapse section" }).click();
    await money.getByText("3 hidden").waitFor();
    expect(await page.evaluate((key) => localStorage.getItem(key), `qiro_notes_dash_folds_${viewUuid}`)).toBe('["w1"]');
    await page.reload();
    await page.getByRole("region", { name: "Overview" }).waitFor();
    await page.locator('[data-widget="w1"]').getByText("3 hidden").waitFor();
    expect(await page.locator('[data-widget="w1"]').getByRole("button", { name: "Expand section" }).getAttribute("aria-expanded")).toBe("false");
    expect(await card(page, "One").count()).toBe(0);

    // the first widget cannot go up; moving it writes every id it was read with
    const top = card(page, "Top");
    await top.hover();
    expect(await top.getByRole("button", { name: "Move up" }).isDisabled()).toBe(true);
    await top.getByRole("button", { name: "Move down" }).click();
    await eventually(async () => (await storedWidgets(a, pageUuid)).map((w) => w.id ?? w.type)).toEqual(["w1", "w0", "w2", "w3", "gauge", "w5"]);
    expect((await storedWidgets(a, pageUuid))[4]).toEqual(gauge);
    // the fold holds its heading under the same id, now first
    await page.locator('[data-widget="w1"]').getByText("4 hidden").waitFor();
    expect(a.errors).toEqual([]);
  });

  it("draws a one-point chart in the middle with its hover, fills progress bars and deletes after asking", async () => {
    const a = await road.device();
    await a.signUp();
    const { pageUuid } = await seed(
      a,
      {
        Weight: { fields: { day: "date", kg: "number" }, rows: [{ day: "2027-03-01", kg: 71.5 }] },
        Goals: { fields: { name: "text", saved: "number", goal: "number" }, rows: [{ name: "Trip", saved: 150, goal: 100 }, { name: "Car", saved: 40, goal: 0 }] },
      },
      ({ tables, fields }) => [
        { id: "c", type: "chart", chart: "line", title: "Weight", table_uuid: tables.Weight, x_field: fields["Weight.day"], y_fields: [fields["Weight.kg"]] },
        { id: "b", type: "bars", title: "Goals", table_uuid: tables.Goals, label_field: fields["Goals.name"], value_field: fields["Goals.saved"], goal_field: fields["Goals.goal"] },
      ],
    );
    const page = await openDashboard(a);

    const chart = card(page, "Weight").getByRole("img", { name: "Weight" });
    const dot = chart.locator("g[data-series] circle");
    await dot.waitFor();
    expect([await dot.getAttribute("cx"), await dot.getAttribute("r")]).toEqual(["336", "3"]);
    // equal values: the domain is widened by 5 %, so the point sits in the middle height
    expect(Number(await dot.getAttribute("cy"))).toBeCloseTo(124, 5);
    const box = (await chart.boundingBox())!;
    await page.mouse.move(box.x + box.width * 0.2, box.y + box.height / 2);
    await eventually(() => card(page, "Weight").locator("[data-chart-hover]").textContent()).toBe("2027-03-0171.5");
    expect(await chart.locator("g[data-hover] circle").getAttribute("r")).toBe("4");
    await page.mouse.move(box.x + box.width / 2, box.y + box.height + 200);
    await eventually(() => chart.locator("g[data-hover]").count()).toBe(0);

    const bars = card(page, "Goals");
    await eventually(() => bars.getByRole("progressbar").evaluateAll((els) => els.map((el) => [el.getAttribute("aria-label"), el.getAttribute("aria-valuenow")]))).toEqual([
      ["Trip", "100"],
      ["Car", "0"],
    ]);
    expect(await bars.getByText("150 / 100").count()).toBe(1);

    await bars.hover();
    await bars.getByRole("button", { name: "Delete widget" }).click();
    const ask = page.getByRole("alertdialog", { name: "Delete widget?" });
    await ask.getByText(`"Goals" will be removed from this dashboard. This can't be undone.`).waitFor();
    await ask.getByRole("button", { name: "Cancel" }).click();
    expect((await storedWidgets(a, pageUuid)).map((w) => w.id)).toEqual(["c", "b"]);
    await bars.hover();
    await bars.getByRole("button", { name: "Delete widget" }).click();
    await page.getByRole("alertdialog", { name: "Delete widget?" }).getByRole("button", { name: "Delete" }).click();
    await eventually(async () => (await storedWidgets(a, pageUuid)).map((w) => w.id)).toEqual(["c"]);
    await eventually(() => card(page, "Goals").count()).toBe(0);
    expect(a.errors).toEqual([]);
  });
});
