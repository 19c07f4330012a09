import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CalyraClient } from "./client";
import type { Capabilities } from "./platform";
import { knownFlags, refreshFlags, resetFlagsForTests, useFeatureFlags } from "./useFeatureFlags";
import { useUpdateCheck } from "./useUpdateCheck";
import { useVisibilitySync } from "./useVisibilitySync";

class FakeClient extends CalyraClient {
  readonly platform = "desktop";
  constructor(readonly capabilities = { autoUpdate: true } as Capabilities) {
    super();
  }
  syncNow = vi.fn(async () => {});
  featureFlags = vi.fn(async (): Promise<string[]> => []);
  checkForUpdate = vi.fn(async (): Promise<string | null> => null);
}

let visibility: DocumentVisibilityState = "visible";
function setVisibility(state: DocumentVisibilityState) {
  visibility = state;
  document.dispatchEvent(new Event("visibilitychange"));
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_000_000_000);
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
  visibility = "visible";
  resetFlagsForTests();
});
afterEach(() => vi.useRealTimers());

function Triggers({ client, onVersion }: { client: FakeClient; onVersion?: (v: string | null) => void }) {
  useVisibilitySync(client);
  const version = useUpdateCheck(client);
  onVersion?.(version);
  return null;
}

describe("sync on becoming visible", () => {
  it("asks once for two shows within 5 s and again 5 s after the first", () => {
    const client = new FakeClient({ autoUpdate: false } as Capabilities);
    render(<Triggers client={client} />);
    expect(client.syncNow).not.toHaveBeenCalled();
    setVisibility("hidden");
    setVisibility("visible");
    vi.advanceTimersByTime(2000);
    setVisibility("hidden");
    setVisibility("visible");
    expect(client.syncNow).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(3000);
    setVisibility("hidden");
    setVisibility("visible");
    expect(client.syncNow).toHaveBeenCalledTimes(2);
  });

  it("still asks when the clock was set back after the last ask", () => {
    const client = new FakeClient({ autoUpdate: false } as Capabilities);
    render(<Triggers client={client} />);
    setVisibility("hidden");
    setVisibility("visible");
    expect(client.syncNow).toHaveBeenCalledTimes(1);
    // The system clock is corrected an hour back; the next show comes 10 s
    // later on any clock that does not jump.
    vi.setSystemTime(1_000_000_000 - 3_600_000);
    vi.advanceTimersByTime(10_000);
    setVisibility("hidden");
    setVisibility("visible");
    expect(client.syncNow).toHaveBeenCalledTimes(2);
    // and the 5 s gap holds from the new reading on
    vi.advanceTimersByTime(2000);
    setVisibility("hidden");
    setVisibility("visible");
    expect(client.syncNow).toHaveBeenCalledTimes(2);
  });
});

describe("feature flags", () => {
  it("drops an older answer that arrives after a newer one was applied", async () => {
    const client = new FakeClient();
    const answers: ((flags: string[]) => void)[] = [];
    client.featureFlags.mockImplementation(() => new Promise<string[]>((resolve) => answers.push(resolve)));
    const first = refreshFlags(client, "a@b.c");
    const second = refreshFlags(client, "a@b.c");
    answers[1](["email"]);
    await second;
    answers[0](["stale"]);
    await first;
    expect(knownFlags("a@b.c")).toEqual(["email"]);
    expect(localStorage.getItem("qiro_flags:a@b.c")).toBe('["email"]');
  });

  it.each([['{"email":true}'], ["[1,2]"], ["not json"], ['["email", 3]']])("counts a stored %s as no flags", (stored) => {
    localStorage.setItem("qiro_flags:a@b.c", stored);
    expect(knownFlags("a@b.c")).toBeNull();
  });

  it("starts from the stored list of that account, fetches at show and every 60 s, and keeps it on failure", async () => {
    localStorage.setItem("qiro_flags:a@b.c", '["email"]');
    localStorage.setItem("qiro_flags:other@b.c", '["beta"]');
    const client = new FakeClient();
    client.featureFlags.mockRejectedValue("offline");
    const seen: (string[] | null)[] = [];
    function Reader() {
      seen.push(useFeatureFlags(client, "a@b.c"));
      return null;
    }
    render(<Reader />);
    await act(async () => {});
    expect(seen.at(-1)).toEqual(["email"]);
    expect(client.featureFlags).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTime(60_000));
    expect(client.featureFlags).toHaveBeenCalledTimes(2);
    client.featureFlags.mockResolvedValue(["email", "beta"]);
    await act(async () => vi.advanceTimersByTime(60_000));
    expect(seen.at(-1)).toEqual(["email", "beta"]);
  });
  it("keeps each account's flags to that account when the signed-in account changes", async () => {
    localStorage.setItem("qiro_flags:other@b.c", '["beta"]');
    const client = new FakeClient();
    client.featureFlags.mockResolvedValue(["email"]);
    await refreshFlags(client, "a@b.c");
    expect(knownFlags("new@b.c")).toBeNull();
    client.featureFlags.mockRejectedValue("offline");
    const seen: (string[] | null)[] = [];
    function Reader({ email }: { email: string }) {
      seen.push(useFeatureFlags(client, email));
      return null;
    }
    const view = render(<Reader email="a@b.c" />);
    await act(async () => {});
    expect(seen.at(-1)).toEqual(["email"]);
    view.rerender(<Reader email="other@b.c" />);
    await act(async () => {});
    expect(seen.at(-1)).toEqual(["beta"]);
    view.rerender(<Reader email="new@b.c" />);
    await act(async () => {});
    expect(seen.at(-1)).toBeNull();
    view.rerender(<Reader email="a@b.c" />);
    await act(async () => {});
    expect(seen.at(-1)).toEqual(["email"]);
  });
});

describe("update check", () => {
  it("checks at show, then at most once a day on the 15-minute tick and on becoming visible", async () => {
    const client = new FakeClient();
    render(<Triggers client={client} />);
    expect(client.checkForUpdate).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTime(900_000));
    setVisibility("hidden");
    setVisibility("visible");
    expect(client.checkForUpdate).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTime(86_400_000 - 900_000));
    expect(client.checkForUpdate).toHaveBeenCalledTimes(2);
  });

  it("checks at once when the clock was set back before the last check", async () => {
    const client = new FakeClient();
    render(<Triggers client={client} />);
    vi.setSystemTime(1_000_000_000 - 60_000);
    setVisibility("hidden");
    setVisibility("visible");
    expect(client.checkForUpdate).toHaveBeenCalledTimes(2);
  });

  it("stops checking once a version is found", async () => {
    const client = new FakeClient();
    client.checkForUpdate.mockResolvedValue("1.0.11");
    const versions: (string | null)[] = [];
    render(<Triggers client={client} onVersion={(v) => versions.push(v)} />);
    await act(async () => {});
    expect(versions.at(-1)).toBe("1.0.11");
    vi.setSystemTime(1_000_000_000 + 2 * 86_400_000);
    await act(async () => vi.advanceTimersByTime(900_000));
    expect(client.checkForUpdate).toHaveBeenCalledTimes(1);
  });

  it("never checks where the platform does not update itself", async () => {
    const client = new FakeClient({ autoUpdate: false } as Capabilities);
    render(<Triggers client={client} />);
    await act(async () => vi.advanceTimersByTime(86_400_000 * 2));
    expect(client.checkForUpdate).not.toHaveBeenCalled();
  });
});
