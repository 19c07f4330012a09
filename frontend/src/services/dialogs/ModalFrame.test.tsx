import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { ModalFrame, ModalHeader } from "./ModalFrame";

/** An opener button and, while open, a frame with one field; `header` draws the visible title row. */
function Opener({ header = false, onClose = () => {} }: { header?: boolean; onClose?: () => void }) {
  const [open, setOpen] = useState(false);
  const close = () => {
    onClose();
    setOpen(false);
  };
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Open
      </button>
      {open && (
        <ModalFrame label={header ? undefined : "Pick one"} onClose={close} backdropTestId="frame-backdrop">
          {header && <ModalHeader title="Pick one" closeLabel="Close" />}
          <input aria-label="Field" />
        </ModalFrame>
      )}
    </>
  );
}

function open(props: Parameters<typeof Opener>[0] = {}) {
  render(<Opener {...props} />);
  const opener = screen.getByRole("button", { name: "Open" });
  opener.focus();
  fireEvent.click(opener);
  return opener;
}

// the first render loads the dialog machinery, slow on a busy machine
describe("ModalFrame", { timeout: 30_000 }, () => {
  it.each([
    ["a hidden title", false],
    ["the header's title", true],
  ])("is a dialog named by %s, with the focus inside", (_, header) => {
    open({ header });
    const dialog = screen.getByRole("dialog", { name: "Pick one" });
    expect(dialog.contains(document.activeElement)).toBe(true);
    expect(screen.getAllByText("Pick one")).toHaveLength(1);
  });

  it.each([
    ["Escape", (dialog: HTMLElement) => fireEvent.keyDown(dialog, { key: "Escape" })],
    ["the header's close button", () => fireEvent.click(screen.getByRole("button", { name: "Close" }))],
  ])("closes on %s and gives the focus back to the opener", async (_, close) => {
    vi.useFakeTimers();
    try {
      const onClose = vi.fn();
      const opener = open({ header: true, onClose });
      close(screen.getByRole("dialog"));
      await act(async () => vi.runAllTimers());
      expect(onClose).toHaveBeenCalledTimes(1);
      expect(screen.queryByRole("dialog")).toBeNull();
      expect(document.activeElement).toBe(opener);
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ["starts and ends on the backdrop", "backdrop", "backdrop", 1],
    ["starts in the box and ends on the backdrop", "box", "backdrop", 0],
    ["starts on the backdrop and ends in the box", "backdrop", "box", 0],
  ])("a press that %s closes it (down on %s, up on %s: %i calls)", (_, down, up, calls) => {
    const onClose = vi.fn();
    open({ onClose });
    const backdrop = screen.getByTestId("frame-backdrop");
    const box = screen.getByRole("dialog");
    fireEvent.pointerDown(down === "backdrop" ? backdrop : box);
    fireEvent.click(up === "backdrop" ? backdrop : box);
    expect(onClose).toHaveBeenCalledTimes(calls);
  });
});
