import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { CalyraClient } from "../client/client";
import { DataSection } from "./DataSection";
import { ServerStorage } from "./ServerStorage";

const as = (client: object) => client as unknown as CalyraClient;

describe("your data", () => {
  it("shows the import's line, a failure in its place, and clears it when the next run starts", async () => {
    let finishExport: (() => void) | undefined;
    const client = {
      importAccountDataFromDialog: vi
        .fn()
        .mockResolvedValueOnce({ imported: 1, pages_restored: 1, rejected: 0 })
        .mockResolvedValueOnce(null),
      exportAccountData: vi
        .fn()
        .mockRejectedValueOnce("disk full")
        .mockImplementationOnce(() => new Promise<void>((resolve) => (finishExport = resolve))),
    };
    render(<DataSection client={as(client)} />);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Import…" })));
    expect(screen.getByRole("status").textContent).toBe("Imported 1 item · 1 offline page");

    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Export" })));
    expect(screen.getByRole("status").textContent).toBe("disk full");

    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Export" })));
    expect(screen.queryByRole("status")).toBeNull();
    expect(screen.getByRole("button", { name: "Exporting…" })).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: "Import…" })).toHaveProperty("disabled", true);
    await act(async () => finishExport?.());
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Import…" })));
    expect(screen.queryByRole("status")).toBeNull();
  });
});

describe("the server storage", () => {
  it.each([
    ["the server's figure", { fetchStorageUsage: async () => ({ usage_bytes: 2048, quota_bytes: null }) }, "2.0 KB · no limit"],
    [
      "the figure of the last sync when the server cannot be asked",
      {
        fetchStorageUsage: async () => Promise.reject("offline"),
        storageUsage: async () => ({ usage_bytes: 1024, quota_bytes: 4096 }),
      },
      "1.0 KB of 4.0 KB (25%)",
    ],
  ])("shows %s", async (_case, client, line) => {
    render(<ServerStorage client={as(client)} />);
    expect(await screen.findByText(line)).toBeTruthy();
  });

  it.each([
    ["both fail", { fetchStorageUsage: async () => Promise.reject("offline"), storageUsage: async () => Promise.reject("no db") }],
    ["nothing was recorded", { fetchStorageUsage: async () => Promise.reject("offline"), storageUsage: async () => null }],
  ])("is left out when %s", async (_case, client) => {
    const { container } = render(<ServerStorage client={as(client)} />);
    await vi.waitFor(() => expect(container.textContent).toBe(""));
  });
});
