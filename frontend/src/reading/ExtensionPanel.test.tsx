import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ExtensionPanel } from "./ExtensionPanel";

afterEach(() => vi.useRealTimers());

function panel(props: Partial<Parameters<typeof ExtensionPanel>[0]> = {}) {
  const onReveal = vi.fn();
  const onClose = vi.fn();
  render(<ExtensionPanel canReveal zipDownloadable path={null} revealError={null} onReveal={onReveal} onClose={onClose} {...props} />);
  return { onReveal, onClose };
}

describe("extension panel", () => {
  it("focuses the web store link and offers the folder", () => {
    const { onReveal } = panel();
    expect(document.activeElement?.textContent).toBe("Get it from the Chrome Web Store");
    fireEvent.click(screen.getByRole("button", { name: "Show the extension folder" }));
    expect(onReveal).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it.each([
    ["the store build with the download page", false, true, /^Download the extension zip from the download page/],
    ["neither folder nor download", false, false, /^The extension is open source;/],
  ])("%s: no folder, the docs link", (_, canReveal, zipDownloadable, text) => {
    panel({ canReveal, zipDownloadable });
    expect(screen.queryByRole("button", { name: "Show the extension folder" })).toBeNull();
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.getByRole("link", { name: "Unpacked install instructions →" })).toBeTruthy();
  });

  it("shows the steps and copies the path, reading “Copied” for a moment", async () => {
    vi.useFakeTimers();
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    panel({ path: "/data/extension/chrome" });
    expect(screen.getByTitle("/data/extension/chrome").textContent).toBe("/data/extension/chrome");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Copy path" })));
    expect(writeText).toHaveBeenCalledWith("/data/extension/chrome");
    expect(screen.getByRole("button", { name: "Copied" })).toBeTruthy();
    act(() => vi.advanceTimersByTime(1500));
    expect(screen.getByRole("button", { name: "Copy path" })).toBeTruthy();
  });

  it("shows the reveal's error and closes with Done and Escape", () => {
    const { onClose } = panel({ revealError: "This build has no bundled copy of the extension." });
    expect(screen.getByRole("alert").textContent).toBe("This build has no bundled copy of the extension.");
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
