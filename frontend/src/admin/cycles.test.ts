import { describe, expect, it, vi } from "vitest";
import { isServerAdmin, resetAdminCheckForTests } from "./adminCheck";
import { LoadCycles } from "./cycles";
import type { CalyraClient } from "../client/client";
import { deferred } from "../../tests/support/deferred";

const flush = () => new Promise((r) => setTimeout(r, 0));

describe("load cycles", () => {
  it("takes an older cycle's late answer for nothing once a newer cycle started", async () => {
    const cycles = new LoadCycles();
    const slow = deferred<string>();
    const fast = deferred<string>();
    const taken: [string, unknown][] = [];
    const done = vi.fn();
    const answers = [slow, fast];
    const requests = { users: () => answers.shift()!.promise };
    cycles.run(requests, (key, result) => taken.push([key, result]), done);
    cycles.run(requests, (key, result) => taken.push([key, result]), done);
    fast.resolve("new");
    await flush();
    slow.resolve("old");
    await flush();
    expect(taken).toEqual([["users", { data: "new" }]]);
    expect(done).toHaveBeenCalledTimes(1);
  });

  it("gives each failure its text, and ends the cycle once everything settled", async () => {
    const cycles = new LoadCycles();
    const taken: Record<string, unknown> = {};
    const done = vi.fn();
    const users = deferred<string[]>();
    cycles.run(
      { overview: () => Promise.reject("HTTP 500: boom"), thrown: () => { throw new Error("bad shape"); }, users: () => users.promise },
      (key, result) => (taken[key] = result),
      done,
    );
    await flush();
    expect(taken).toEqual({ overview: { error: "HTTP 500: boom" }, thrown: { error: "bad shape" } });
    expect(done).not.toHaveBeenCalled();
    users.resolve(["a"]);
    await flush();
    expect(taken.users).toEqual({ data: ["a"] });
    expect(done).toHaveBeenCalledTimes(1);
  });

  it("drops every answer after stop", async () => {
    const cycles = new LoadCycles();
    const take = vi.fn();
    cycles.run({ users: () => Promise.resolve([]) }, take, () => {});
    cycles.stop();
    await flush();
    expect(take).not.toHaveBeenCalled();
  });
});

describe("the administrator check", () => {
  const client = (adminProbe: () => Promise<unknown>, platform = "web") => ({ platform, adminProbe: vi.fn(adminProbe) }) as unknown as CalyraClient & { adminProbe: ReturnType<typeof vi.fn> };

  it("shares one probe among askers and keeps its answer per e-mail", async () => {
    resetAdminCheckForTests();
    const probe = deferred<unknown>();
    const c = client(() => probe.promise);
    const asked = [isServerAdmin(c, "a@x"), isServerAdmin(c, "a@x")];
    expect(c.adminProbe).toHaveBeenCalledTimes(1);
    probe.resolve({ is_admin: true });
    expect(await Promise.all(asked)).toEqual([true, true]);
    expect(await isServerAdmin(c, "a@x")).toBe(true);
    expect(c.adminProbe).toHaveBeenCalledTimes(1);
    c.adminProbe.mockResolvedValueOnce({ is_admin: false });
    expect(await isServerAdmin(c, "b@x")).toBe(false);
    expect(c.adminProbe).toHaveBeenCalledTimes(2);
  });

  it("counts a failed probe as no and asks again next time", async () => {
    resetAdminCheckForTests();
    const c = client(() => Promise.reject("HTTP 502: down"));
    expect(await isServerAdmin(c, "a@x")).toBe(false);
    c.adminProbe.mockResolvedValueOnce({ is_admin: true });
    expect(await isServerAdmin(c, "a@x")).toBe(true);
    expect(c.adminProbe).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["a desktop client, at once", "desktop", { is_admin: true }],
    ["an answer without is_admin", "web", {}],
    ["a truthy non-boolean", "web", { is_admin: "yes" }],
  ])("answers no for %s", async (_, platform, answer) => {
    resetAdminCheckForTests();
    const c = client(() => Promise.resolve(answer), platform);
    expect(await isServerAdmin(c, "a@x")).toBe(false);
    if (platform === "desktop") expect(c.adminProbe).not.toHaveBeenCalled();
  });
});
