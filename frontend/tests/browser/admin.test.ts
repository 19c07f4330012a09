// The server admin console in the web edition: the stand-in server serves
// the built interface beside its API, so these need the browser engine built
// into the interface (make web-engine): without it they fail, and only
// QIRO_WEB_ENGINE=0 leaves them out.
import type { Browser, Page } from "playwright-core";
import { beforeAll, describe, expect, it } from "vitest";
import { POLL_MS, ROAD_TIMEOUT, realRoad, type StandInServer } from "./support/realRoad";
import { engineLeftOut, newEmail, requireEngine, WIDE } from "./support/road";

const PASSWORD = "secret-pass-1";

interface Account {
  email: string;
  accessToken: string;
  refreshToken: string;
}

async function register(server: StandInServer, email: string): Promise<Account> {
  const response = await fetch(`${server.url}/api/auth/register`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ email, password: PASSWORD }),
  });
  if (!response.ok) throw new Error(`register ${email}: ${response.status} ${await response.text()}`);
  const { access_token, refresh_token } = (await response.json()) as { access_token: string; refresh_token: string };
  return { email, accessToken: access_token, refreshToken: refresh_token };
}

function api(server: StandInServer, account: Account, method: string, path: string, body?: unknown) {
  return fetch(`${server.url}${path}`, {
    method,
    headers: { authorization: `Bearer ${account.accessToken}`, "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

/** The web edition at `path`, signed in as `account` (its session stored as the web client keeps it). */
async function openAs(browser: Browser, server: StandInServer, account: Account, path: string): Promise<{ page: Page; errors: string[] }> {
  const context = await browser.newContext({ viewport: WIDE, locale: "en-US" });
  await context.addInitScript((session) => {
    if (!localStorage.getItem("qiro_auth")) localStorage.setItem("qiro_auth", JSON.stringify(session));
  }, { accessToken: account.accessToken, refreshToken: account.refreshToken, email: account.email });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(`${server.url}/#${path}`);
  return { page, errors };
}

const card = (page: Page, name: string) => page.getByRole("region", { name });

describe.skipIf(engineLeftOut)("the server admin console", { timeout: ROAD_TIMEOUT }, () => {
  beforeAll(requireEngine);
  const adminEmail = newEmail("admin");
  // new accounts start unverified, so each sign-up queues a verification mail
  const road = realRoad({ web: true, admins: [adminEmail], unverified: true, flags: [] });

  it("shows an administrator every section with the server's figures and switches a flag for one account", async () => {
    const { server, browser } = road;
    const admin = await register(server, adminEmail);
    const ben = await register(server, road.newEmail("ben"));
    await server.control("/_dev/verified", { email: admin.email, verified: true });
    expect((await api(server, ben, "POST", "/api/errors", {
      message: "TypeError: the pane lost its page",
      stack: "TypeError: the pane lost its page\n    at PageView",
      route: "/notes",
      platform: "web",
      app_version: "1.0.10",
      fingerprint: "web|/notes|pane",
    })).ok).toBe(true);
    const users = (await (await api(server, admin, "GET", "/api/admin/users")).json()) as { users: { id: string; email: string }[] };
    const benId = users.users.find((u) => u.email === ben.email)!.id;

    const { page, errors } = await openAs(browser, server, admin, "/admin");
    await page.getByText(/^updated \d+s ago$/).waitFor();
    // no release feed and no error service here: those two hide
    expect(await page.getByRole("heading", { level: 2 }).allTextContents()).toEqual([
      "Server",
      "Errors",
      "Activity",
      "Users",
      "Features",
      "Client fleet",
      "Mail queue",
    ]);
    expect(await card(page, "Server").getByText(/^v\d/).count()).toBe(1);
    expect(await card(page, "Activity").getByText("2 in 30 days").count()).toBe(1);
    const usersCard = card(page, "Users");
    await usersCard.getByText(ben.email).waitFor();
    expect(await usersCard.getByRole("img", { name: "Admin" }).count()).toBe(1);
    expect(await usersCard.getByRole("img", { name: "Email not verified" }).count()).toBe(1);
    const errorsCard = card(page, "Errors");
    await errorsCard.getByText("TypeError: the pane lost its page").click();
    await errorsCard.getByText("at PageView").waitFor();
    expect(await card(page, "Mail queue").getByText(ben.email).count()).toBeGreaterThan(0);
    // this page's device joins the fleet with its first pull, which Refresh then shows
    const fleet = card(page, "Client fleet");
    await expect
      .poll(
        async () => {
          await page.getByRole("button", { name: "Refresh" }).click();
          return fleet.getByText(admin.email).count();
        },
        { timeout: POLL_MS, interval: 500 },
      )
      .toBeGreaterThan(0);

    // Email for Ben alone; his next flag poll (a fresh page) shows the module
    const email = page.getByRole("group", { name: "email" });
    const benBox = email.getByRole("checkbox", { name: ben.email });
    // the box follows the server's answer, not the click
    await benBox.click();
    await email.getByText("Enabled for 1 account.").waitFor();
    expect(await benBox.isChecked()).toBe(true);
    const benPage = await openAs(browser, server, ben, "/todo");
    await benPage.page.getByRole("region", { name: "Todo pane (active)" }).waitFor();
    await expect
      .poll(
        async () => {
          // the rail's module menu lists the modules of the account's flags
          await benPage.page.keyboard.press("Escape");
          await benPage.page.getByRole("navigation", { name: "Navigation" }).locator('button[aria-haspopup="menu"]').first().click();
          return benPage.page.getByRole("menuitem", { name: "Email" }).count();
        },
        { timeout: POLL_MS, interval: 500 },
      )
      .toBe(1);
    await benPage.page.context().close();

    // a change the server refuses leaves the box as it was, with the failure on the card
    await server.control("/_dev/status", { route: `DELETE /api/admin/flags/email/users/${benId}`, status: 500, count: 1 });
    await benBox.click();
    await email.getByRole("alert").waitFor();
    expect(await benBox.isChecked()).toBe(true);
    expect(errors, errors.join("\n")).toEqual([]);
    await page.context().close();
  });

  it("refuses anyone else: no console, no settings entry, and the server answers 403", async () => {
    const { server, browser } = road;
    const ann = await register(server, road.newEmail("ann"));
    expect((await api(server, ann, "GET", "/api/admin/overview")).status).toBe(403);
    expect(await (await api(server, ann, "GET", "/api/admin/me")).json()).toEqual({ is_admin: false });
    const { page, errors } = await openAs(browser, server, ann, "/admin");
    await page.getByText("This page requires a server admin account.").waitFor();
    await page.getByRole("link", { name: "Back to the app" }).click();
    await page.getByRole("region", { name: "Todo pane (active)" }).waitFor();
    await page.getByRole("button", { name: "Settings" }).click();
    await page.getByRole("heading", { name: "Appearance" }).waitFor();
    expect(await page.getByRole("button", { name: "Server admin dashboard" }).count()).toBe(0);
    expect(errors, errors.join("\n")).toEqual([]);
    await page.context().close();
  });
});
