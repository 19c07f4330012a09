import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openApp, signedIn } from "./support/app";
import { launchChromium } from "./support/browser";
import { ROAD_TIMEOUT, realRoad } from "./support/realRoad";
import { serveDist, type DistServer } from "./support/server";

let server: DistServer;
let browser: Browser;

beforeAll(async () => {
  [server, browser] = await Promise.all([serveDist(), launchChromium()]);
});
afterAll(async () => {
  await browser?.close();
  await server?.close();
});

const SIGN_IN = `
  mock.respond("current_auth", null);
  // as the native side does, a sign-in stores the session that current_auth reads
  const session = (user) => (mock.respond("current_auth", user), user);
  mock.handle("login", (p) => session({ userId: "u1", email: p.email }));
  mock.handle("register", (p) => session({ userId: "u2", email: p.email }));
`;

describe("sign-in gate", () => {
  it("signs in from the gate and opens the frame at the route asked for", async () => {
    const app = await openApp(browser, server.origin, "/#/todo", SIGN_IN);
    const { page } = app;
    await page.getByPlaceholder("Email").fill("ann@example.com");
    await page.getByPlaceholder("Password (min 8 chars)").fill("secret-pass");
    await page.getByPlaceholder("Password (min 8 chars)").press("Enter");
    await page.getByRole("button", { name: "Settings" }).waitFor();
    expect(await page.getByTitle("ann@example.com").count()).toBe(1);
    expect(await app.callsOf("login")).toEqual([{ email: "ann@example.com", password: "secret-pass" }]);
    expect(page.url()).toBe(`${server.origin}/#/todo`);
    await page.getByRole("region", { name: "Todo pane (active)" }).waitFor();
    expect(app.errors, app.errors.join("\n")).toEqual([]);
    await app.close();
  });

  it("registers from the login screen with the typed values and starts the account with a Tasks list", async () => {
    const app = await openApp(browser, server.origin, "/#/login", SIGN_IN);
    const { page } = app;
    await page.getByPlaceholder("Email").fill("new@example.com");
    await page.getByPlaceholder("Password (min 8 chars)").fill("secret-pass");
    await page.getByRole("button", { name: "Register" }).click();
    // the registration's marker starts the guided tour, which takes it
    await page.getByRole("button", { name: "Skip tour" }).click();
    await page.getByRole("button", { name: "Settings" }).waitFor();
    expect(await app.callsOf("register")).toEqual([{ email: "new@example.com", password: "secret-pass" }]);
    expect(await app.callsOf("add_task_list")).toEqual([{ name: "Tasks", kind: "list" }]);
    expect(await app.callsOf("login")).toEqual([]);
    expect(await page.evaluate(() => sessionStorage.getItem("qiro.justRegistered"))).toBeNull();
    await app.close();
  });

  it("shows a failed sign-in's text as received", async () => {
    const app = await openApp(browser, server.origin, "/", `${SIGN_IN} mock.fail("login", "invalid credentials");`);
    const { page } = app;
    await page.getByPlaceholder("Email").fill("ann@example.com");
    await page.getByRole("button", { name: "Log in" }).click();
    await page.getByRole("alert").getByText("invalid credentials").waitFor();
    await app.close();
  });

  it("returns to the sign-in form when the native side ends the session", async () => {
    const app = await openApp(browser, server.origin, "/", signedIn());
    const { page } = app;
    await page.getByRole("button", { name: "Settings" }).waitFor();
    await app.mock(`mock.respond("current_auth", null); mock.emit("sync-status", { status: "signed_out", warning: null });`);
    await page.getByPlaceholder("Email").waitFor();
    await app.close();
  });

  it("keeps the frame and shows the text when logout fails", async () => {
    const app = await openApp(browser, server.origin, "/", `${signedIn()} mock.fail("logout", "db lock poisoned"); mock.respond("plugin:dialog|message", true); mock.respond("list_devices", []);`);
    const { page } = app;
    await page.getByRole("button", { name: "Settings" }).click();
    const asked = (await app.callsOf("current_auth")).length;
    await page.getByRole("button", { name: "Sign out" }).click();
    await expect.poll(() => app.callsOf("plugin:dialog|message")).toEqual([
      { message: "db lock poisoned", title: "Qirō", kind: "info", buttons: "Ok" },
    ]);
    // the state is taken again from the native side, which still has the session
    await expect.poll(async () => (await app.callsOf("current_auth")).length).toBeGreaterThan(asked);
    // the frame is still there behind the settings dialog
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ state: "detached" });
    expect(await page.getByRole("button", { name: "Settings" }).count()).toBe(1);
    await app.mock(`mock.reset(); mock.respond("current_auth", null); mock.respond("list_devices", []);`);
    await page.getByRole("button", { name: "Settings" }).click();
    await page.getByRole("button", { name: "Sign out" }).click();
    await page.getByPlaceholder("Email").waitFor();
    await app.close();
  });
});

describe("signed-in frame", () => {
  it("shows the storage banner from exactly 80 % and the full wording from exactly 100 %", async () => {
    const app = await openApp(browser, server.origin, "/", `${signedIn()} mock.respond("storage_usage", { usage_bytes: 799, quota_bytes: 1000 });`);
    const { page } = app;
    await page.getByRole("button", { name: "Settings" }).waitFor();
    await expect.poll(async () => (await app.callsOf("storage_usage")).length).toBeGreaterThan(0);
    const banner = page.locator("[data-level]");
    expect(await banner.count()).toBe(0);
    await app.mock(`mock.respond("storage_usage", { usage_bytes: 800, quota_bytes: 1000 }); mock.emit("changed", null);`);
    await banner.waitFor();
    expect(await banner.textContent()).toBe(
      "Your server storage is almost full — 800 B of 1000 B used. Delete saved pages, attachments or mail to stay under the limit.",
    );
    await app.mock(`mock.respond("storage_usage", { usage_bytes: 1000, quota_bytes: 1000 }); mock.emit("changed", null);`);
    await page.locator('[data-level="full"]').waitFor();
    expect(await banner.textContent()).toBe(
      "Your server storage is full — 1000 B of 1000 B used. Sync is paused until you delete some saved pages, attachments or mail. Your changes are kept on this device meanwhile.",
    );
    await app.close();
  });

  it("asks to verify the address while unverified and offers a resend", async () => {
    const app = await openApp(browser, server.origin, "/", `${signedIn()} mock.respond("account_status", { emailVerified: false });`);
    const { page } = app;
    await page.getByText("Verify your email to start syncing.").waitFor();
    await page.getByRole("button", { name: "Resend email" }).click();
    await page.getByText("Sent — check your inbox (and spam).").waitFor();
    await app.mock(`mock.respond("account_status", { emailVerified: true });`);
    await page.getByRole("button", { name: "I've verified" }).click();
    await expect.poll(() => page.getByText("Verify your email to start syncing.").count()).toBe(0);
    await app.close();
  });

  it("sends a route that names nothing to /todo", async () => {
    const app = await openApp(browser, server.origin, "/#/nowhere", signedIn());
    await app.page.waitForFunction(() => location.hash === "#/todo");
    await app.close();
  });
});

describe("account links", () => {
  it("verifies a token once per page load", async () => {
    const app = await openApp(browser, server.origin, "/verify-email?token=abc", "");
    const { page } = app;
    await page.getByText("Your email address is verified. Your devices will start syncing on their next tick.").waitFor();
    await page.evaluate(() => (location.hash = "#/forgot-password"));
    await page.getByRole("button", { name: "Send reset link" }).waitFor();
    await page.evaluate(() => (location.hash = "#/verify-email?token=abc"));
    await page.getByText("Your email address is verified.", { exact: false }).waitFor();
    expect(await app.callsOf("verify_email")).toEqual([{ token: "abc" }]);
    await app.close();
  });

  it("never calls reset_password for two different passwords", async () => {
    const app = await openApp(browser, server.origin, "/#/reset-password?token=t1", "");
    const { page } = app;
    await page.getByPlaceholder("New password (min 8 chars)").fill("password-1");
    await page.getByPlaceholder("Confirm new password").fill("password-2");
    await page.getByRole("button", { name: "Set new password" }).click();
    await page.getByText("Passwords don't match.").waitFor();
    expect(await app.callsOf("reset_password")).toEqual([]);
    await page.getByPlaceholder("Confirm new password").fill("password-1");
    await page.getByRole("button", { name: "Set new password" }).click();
    await page.getByText("Password updated.").waitFor();
    expect(await app.callsOf("reset_password")).toEqual([{ token: "t1", newPassword: "password-1" }]);
    await app.close();
  });
});

describe("account on the real road", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad({ unverified: true });

  it("registers, verifies through the mailed link, signs out and signs in again", async () => {
    const device = await road.device();
    const page = await device.open("/#/login");
    const email = road.newEmail("ann");
    await page.getByPlaceholder("Email").fill(email);
    await page.getByPlaceholder("Password (min 8 chars)").fill("secret-pass");
    await page.getByRole("button", { name: "Register" }).click();
    await page.getByRole("button", { name: "Skip tour" }).click();
    await page.getByRole("region", { name: "Todo pane (active)" }).waitFor();
    expect(await page.getByTitle(email).count()).toBe(1);
    // the native side holds the new session and the account's first list
    expect(await device.invoke("current_auth")).toMatchObject({ email });
    expect((await device.invoke<{ name: string }[]>("list_lists")).map((l) => l.name)).toEqual(["Tasks"]);
    await page.getByText("Verify your email to start syncing.").waitFor();

    const token = await road.server.tokenFor(email);
    await page.goto(`${device.origin}/verify-email?token=${encodeURIComponent(token)}`);
    await page.getByText("Your email address is verified. Your devices will start syncing on their next tick.").waitFor();
    expect(await device.invoke("account_status")).toEqual({ emailVerified: true });

    await page.goto(`${device.origin}/#/todo`);
    await page.getByRole("region", { name: "Todo pane (active)" }).waitFor();
    expect(await page.getByText("Verify your email to start syncing.").count()).toBe(0);
    await page.getByRole("button", { name: "Settings" }).click();
    await page.getByRole("button", { name: "Sign out" }).click();
    await page.getByPlaceholder("Email").waitFor();
    expect(await device.invoke("current_auth")).toBeNull();

    await page.getByPlaceholder("Email").fill(email);
    await page.getByPlaceholder("Password (min 8 chars)").fill("secret-pass");
    await page.getByRole("button", { name: "Log in" }).click();
    await page.getByRole("region", { name: "Todo pane (active)" }).waitFor();
    expect(await page.getByTitle(email).count()).toBe(1);
    expect(device.errors, device.errors.join("\n")).toEqual([]);
  });

  it("shows the server's refusal of a wrong password as the native side words it", async () => {
    const device = await road.device();
    await device.signUp();
    await device.invoke("logout");
    const page = await device.open("/");
    await page.getByPlaceholder("Email").fill(device.email);
    await page.getByPlaceholder("Password (min 8 chars)").fill("not-the-password");
    await page.getByRole("button", { name: "Log in" }).click();
    // the same text the command rejects with, unchanged
    const refusal: unknown = await device.invoke("login", { email: device.email, password: "not-the-password" }).catch((e) => e);
    if (typeof refusal !== "string") throw new Error(`login did not reject with a text: ${JSON.stringify(refusal)}`);
    await page.getByRole("alert").getByText(refusal, { exact: true }).waitFor();
    expect(await device.invoke("current_auth")).toBeNull();
  });
});
