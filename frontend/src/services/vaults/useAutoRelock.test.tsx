import { renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { vi } from "vitest";
import { vault } from "./testVaults";
import { vaultClient } from "./testClient";
import { useAutoRelock } from "./useAutoRelock";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  Object.defineProperty(document, "visibilityState", { configurable: true, value: "visible" });
});

const polls = async (n: number) => vi.advanceTimersByTimeAsync(n * 15_000);

function mount(...vaults: ReturnType<typeof vault>[]) {
  const client = vaultClient(vaults);
  const hook = renderHook(() => useAutoRelock(client.asClient()));
  return { client, hook };
}

describe("automatic relock", () => {
  it("relocks a 60 s vault at the fourth poll without input, not before", async () => {
    const { client } = mount(vault("v", { autoRelockSecs: 60 }));
    await polls(3);
    expect(client.listVaults).toHaveBeenCalledTimes(3);
    expect(client.relockVault).not.toHaveBeenCalled();
    await polls(1);
    expect(client.relockVault).toHaveBeenCalledWith("v");
  });

  it.each([
    ["a key press", () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "a" }))],
    ["a pointer press", () => window.dispatchEvent(new Event("pointerdown"))],
    [
      "typing in a field that stops its keys",
      () => {
        const field = document.createElement("input");
        const box = document.createElement("div");
        box.addEventListener("keydown", (e) => e.stopPropagation());
        box.append(field);
        document.body.append(box);
        field.dispatchEvent(new KeyboardEvent("keydown", { key: "x", bubbles: true }));
        box.remove();
      },
    ],
  ])("%s at 50 s postpones the relock", async (_name, act) => {
    const { client } = mount(vault("v", { autoRelockSecs: 60 }));
    await vi.advanceTimersByTimeAsync(50_000);
    act();
    await vi.advanceTimersByTimeAsync(105_000 - 50_000);
    expect(client.relockVault).not.toHaveBeenCalled(); // idle 55 s at the poll of 105 s
    await polls(1);
    expect(client.relockVault).toHaveBeenCalledWith("v"); // idle 70 s at 120 s
  });

  it("leaves locked vaults and never-relocking vaults alone and relocks each due one", async () => {
    const { client } = mount(
      vault("locked", { autoRelockSecs: 60, locked: true }),
      vault("never", { autoRelockSecs: 0 }),
      vault("a", { autoRelockSecs: 60 }),
      vault("b", { autoRelockSecs: 30 }),
    );
    await polls(4);
    expect(client.relockVault.mock.calls.map(([uuid]) => uuid).sort()).toEqual(["a", "b"]);
  });

  it("ignores failures and keeps polling", async () => {
    const { client } = mount(vault("v", { autoRelockSecs: 15 }));
    client.listVaults.mockRejectedValueOnce("db lock poisoned");
    client.relockVault.mockRejectedValue("no database open");
    await polls(2);
    expect(client.listVaults).toHaveBeenCalledTimes(2);
    expect(client.relockVault).toHaveBeenCalledTimes(1);
  });

  it("polls at once when the window is shown again", async () => {
    const { client } = mount(vault("v", { autoRelockSecs: 60 }));
    Object.defineProperty(document, "visibilityState", { configurable: true, value: "hidden" });
    // a hidden window's timer may not fire at all: only the clock moves
    vi.setSystemTime(Date.now() + 90_000);
    document.dispatchEvent(new Event("visibilitychange"));
    await vi.advanceTimersByTimeAsync(0);
    expect(client.listVaults).not.toHaveBeenCalled();
    Object.defineProperty(document, "visibilityState", { configurable: true, value: "visible" });
    document.dispatchEvent(new Event("visibilitychange"));
    await vi.advanceTimersByTimeAsync(0);
    expect(client.relockVault).toHaveBeenCalledWith("v");
  });

  it("stops the timer and the listeners on unmount", async () => {
    const { client, hook } = mount(vault("v", { autoRelockSecs: 60 }));
    hook.unmount();
    document.dispatchEvent(new Event("visibilitychange"));
    await polls(10);
    expect(client.listVaults).not.toHaveBeenCalled();
  });
});
