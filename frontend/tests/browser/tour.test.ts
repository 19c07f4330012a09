import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { moduleById } from "../../src/shell/kit/modules";
import { anchorOf, STEPS } from "../../src/shell/tour/steps";
import { NARROW, ROAD_TIMEOUT, realRoad } from "./support/realRoad";

type Road = ReturnType<typeof realRoad>;

/** Registers a new account in the page's own sign-in form, as a user does. */
async function registerInWindow(road: Road, narrow = false): Promise<{ page: Page; email: string }> {
  const device = await road.device();
  const page = await device.open("/#/login", narrow ? NARROW : undefined);
  const email = road.newEmail("tour");
  await page.getByPlaceholder("Email").fill(email);
  await page.getByPlaceholder("Password (min 8 chars)").fill("secret-pass");
  await page.getByRole("button", { name: "Register" }).click();
  return { page, email };
}

const card = (page: Page) => page.getByTestId("tour-card");
const counter = (page: Page) => page.getByTestId("tour-counter");

// The card takes the keys once it is placed and has the focus, which a
// step waiting for its module's screen gives it only when that screen is there;
// on the way the card shows and takes the focus for a moment before the screen
// opens and hides it again, so a step is ready once its screen is shown and its
// spotlight is on its anchor (or, where the screen has none, the card is centred).
const stepReady = (page: Page, step: (typeof STEPS)[number]) =>
  page.evaluate(
    ({ anchor, path }) => {
      const card = document.querySelector<HTMLElement>('[data-testid="tour-card"]');
      if (!card?.contains(document.activeElement) || getComputedStyle(card).visibility !== "visible") return false;
      if (path !== null && !location.hash.startsWith(`#${path}`)) return false;
      const spot = document.querySelector('[data-testid="tour-spotlight"]');
      const target = anchor === null ? null : document.querySelector(`[data-tour="${anchor}"]`);
      if (!target) return spot === null;
      if (!spot) return false;
      const [s, a] = [spot.getBoundingClientRect(), target.getBoundingClientRect()];
      return Math.round(a.left - s.left) === 6 && Math.round(a.top - s.top) === 6;
    },
    { anchor: anchorOf(step, false), path: step.module ? moduleById(step.module)!.path : null },
  );

async function boxOf(page: Page, selector: string) {
  return page.locator(selector).first().evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
}

async function stored(page: Page, email: string) {
  return page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? "null"), `qiro_tour:${email}`);
}

describe("guided tour", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("starts after a sign-up in this window, frames the Todo sidebar and stores its end", { timeout: ROAD_TIMEOUT * 3 }, async () => {
    const { page, email } = await registerInWindow(road);
    await counter(page).filter({ hasText: "1 / 11" }).waitFor();
    await page.getByRole("heading", { name: "Welcome to Qirō" }).waitFor();
    expect(await page.getByRole("button", { name: "Next" }).evaluate((b) => b === document.activeElement)).toBe(true);
    expect(await page.getByRole("button", { name: "Back" }).count()).toBe(0);

    await page.keyboard.press("ArrowRight");
    await page.getByRole("heading", { name: "Your apps" }).waitFor();
    await page.getByRole("button", { name: "Next" }).click();
    await page.getByRole("heading", { name: "Todo" }).waitFor();
    await page.locator('[data-tour="todo-sidebar"]').waitFor();
    await page.getByTestId("tour-spotlight").waitFor();
    await page.screenshot({ path: "../build/shots/tour-spotlight-1280.png" });
    await expect.poll(async () => {
      const a = await boxOf(page, '[data-tour="todo-sidebar"]');
      const s = await boxOf(page, '[data-testid="tour-spotlight"]');
      return [s.left - a.left, s.top - a.top, s.width - a.width, s.height - a.height].map(Math.round);
    }).toEqual([-6, -6, 12, 12]);

    await page.keyboard.press("ArrowLeft");
    await page.getByRole("heading", { name: "Your apps" }).waitFor();
    for (let i = 3; i <= 11; i++) {
      await expect.poll(() => stepReady(page, STEPS[i - 2]), { timeout: ROAD_TIMEOUT }).toBe(true);
      await page.keyboard.press("ArrowRight");
      await counter(page).filter({ hasText: `${i} / 11` }).waitFor({ timeout: ROAD_TIMEOUT });
    }
    await page.getByRole("heading", { name: "You’re all set" }).waitFor();
    expect(await page.getByRole("button", { name: "Skip tour" }).count()).toBe(0);
    const before = Date.now();
    await page.getByRole("button", { name: "Done" }).click();
    await card(page).waitFor({ state: "detached" });
    const state = await stored(page, email);
    expect(state.tourCompletedAt).toBeGreaterThanOrEqual(before - 5_000);
    expect(state.mode).toBe("auto");
  });

  it("centres the card when the step's anchor never appears", async () => {
    const { page } = await registerInWindow(road);
    await counter(page).filter({ hasText: "1 / 11" }).waitFor();
    // the agenda's day loses its anchor as soon as it is drawn
    await page.evaluate(() => {
      const strip = () => document.querySelectorAll('[data-tour="agenda-day"]').forEach((el) => el.removeAttribute("data-tour"));
      new MutationObserver(strip).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ["data-tour"] });
      strip();
    });
    // one step at a time: a key pressed while a step is still being placed is not taken
    for (let step = 2; step <= 7; step++) {
      await expect.poll(() => stepReady(page, STEPS[step - 2]), { timeout: ROAD_TIMEOUT }).toBe(true);
      if (step === 7) {
        // The page notes the dimming itself: it lasts only while the anchor is
        // looked for, which a busy machine can end before a wait from here starts.
        await page.evaluate(() => {
          const seen = window as unknown as { dimmed?: boolean };
          seen.dimmed = false;
          const look = () => {
            if (document.querySelector('[data-testid="tour-backdrop"]')) seen.dimmed = true;
          };
          new MutationObserver(look).observe(document.body, { subtree: true, childList: true });
        });
      }
      await page.keyboard.press("ArrowRight");
      await counter(page).filter({ hasText: `${step} / 11` }).waitFor({ timeout: ROAD_TIMEOUT });
    }
    // dimmed only while the anchor is looked for, then the centred card
    await expect.poll(() => card(page).evaluate((el) => getComputedStyle(el).visibility), { timeout: 6_000 }).toBe("visible");
    expect(await page.evaluate(() => (window as unknown as { dimmed?: boolean }).dimmed)).toBe(true);
    const box = await boxOf(page, '[data-testid="tour-card"]');
    expect(Math.abs(box.left + box.width / 2 - 640)).toBeLessThan(2);
    expect(Math.abs(box.top + box.height / 2 - 400)).toBeLessThan(2);
    await page.keyboard.press("Escape");
    await card(page).waitFor({ state: "detached" });
  });

  it("has ten steps at 700 px, pins the card to the bottom and opens the drawer on “Your apps”", async () => {
    const { page } = await registerInWindow(road, true);
    await counter(page).filter({ hasText: "1 / 10" }).waitFor();
    await expect.poll(async () => {
      const box = await boxOf(page, '[data-testid="tour-card"]');
      return Math.round(800 - (box.top + box.height));
    }).toBe(12);
    await page.getByRole("button", { name: "Next" }).click();
    await page.getByRole("heading", { name: "Your apps" }).waitFor();
    await page.getByTestId("drawer-backdrop").waitFor();
    await page.getByTestId("tour-spotlight").waitFor();
    await page.screenshot({ path: "../build/shots/tour-spotlight-700.png" });
  });

  it.each([
    ["1280", undefined],
    ["700", NARROW],
  ] as const)("no tip within 10 minutes of the tour, then one on Todo and no second in the window (%s)", async (name, view) => {
    const { page, email } = await registerInWindow(road, view === NARROW);
    await counter(page).filter({ hasText: "1 / " }).waitFor();
    await page.clock.install();
    await page.keyboard.press("Escape");
    await card(page).waitFor({ state: "detached" });
    await page.clock.runFor(9 * 60_000);
    expect(await page.getByTestId("tip-card").count()).toBe(0);
    await page.clock.runFor(2 * 60_000);
    const tip = page.getByTestId("tip-card");
    await tip.getByText("Break tasks down").waitFor();
    await page.screenshot({ path: `../build/shots/tour-tip-${name}.png` });
    const state = await stored(page, email);
    expect(state.tips["todo-subtasks"].shows).toHaveLength(1);
    expect(state.lastTipAt).toBe(state.tips["todo-subtasks"].shows[0]);
    await page.getByRole("button", { name: "Dismiss tip" }).click();
    await page.clock.runFor(5 * 3600_000);
    expect(await page.getByTestId("tip-card").count()).toBe(0);
  });

  it("does not start for the same account signed in elsewhere, starts from the settings, and “Off” stops tips", async () => {
    const device = await road.device();
    await device.signUp();
    const page = await device.open("/#/todo");
    await page.getByRole("region", { name: "Todo pane (active)" }).waitFor();
    await page.waitForTimeout(1_500);
    expect(await card(page).count()).toBe(0);

    await page.getByRole("button", { name: "Settings" }).click();
    await page.getByRole("radio", { name: /Off/ }).check();
    expect((await stored(page, device.email)).mode).toBe("off");
    await page.getByRole("button", { name: "Take the guided tour" }).click();
    expect(await page.getByRole("dialog", { name: "Settings" }).count()).toBe(0);
    await counter(page).filter({ hasText: "1 / 11" }).waitFor();
    await page.getByRole("button", { name: "Skip tour" }).click();
    await card(page).waitFor({ state: "detached" });
    expect((await stored(page, device.email)).tourCompletedAt).toEqual(expect.any(Number));

    // "Off" keeps the tips away; back on "Auto" the first one comes
    await page.clock.install();
    await page.clock.runFor(20 * 60_000);
    expect(await page.getByTestId("tip-card").count()).toBe(0);
    await page.getByRole("button", { name: "Settings" }).click();
    await page.getByRole("radio", { name: /Auto/ }).check();
    await page.getByRole("button", { name: "Close" }).click();
    await page.clock.runFor(60_000);
    await page.getByTestId("tip-card").getByText("Break tasks down").waitFor();
    expect(device.errors).toEqual([]);
  });
});
