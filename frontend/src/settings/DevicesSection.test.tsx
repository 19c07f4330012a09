import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CalyraClient } from "../client/client";
import { DEVICES_RETRY_MS, DevicesSection } from "./DevicesSection";

const device = { device_id: "d1", device_name: null, platform: "linux", client_version: "1.0.9", last_seen_at: "garbage" };

describe("the devices section", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("tries once more after a pause, then offers Try again, which starts over", async () => {
    const listDevices = vi.fn().mockRejectedValueOnce("down").mockRejectedValueOnce("down").mockResolvedValueOnce([device]);
    render(<DevicesSection client={{ listDevices } as unknown as CalyraClient} />);
    expect(screen.getByText("Loading…")).toBeTruthy();
    await act(async () => vi.advanceTimersByTimeAsync(DEVICES_RETRY_MS - 1));
    expect(listDevices).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(listDevices).toHaveBeenCalledTimes(2);
    expect(screen.getByText("Couldn’t load devices.")).toBeTruthy();

    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Try again" })));
    expect(screen.getAllByText("Linux")).toHaveLength(1);
    expect(screen.getByText("Linux · garbage")).toBeTruthy();
    expect(screen.getByText("v1.0.9").getAttribute("title")).toBe("This build is v1.0.10");
  });
});
