import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { ConfirmDialog } from "./ConfirmDialog";

function show(props: Partial<Parameters<typeof ConfirmDialog>[0]> = {}) {
  const onConfirm = vi.fn();
  const onCancel = vi.fn();
  render(<ConfirmDialog open title="Delete list" message="Delete “Home”?" onConfirm={onConfirm} onCancel={onCancel} {...props} />);
  return { onConfirm, onCancel };
}

// the first render loads the dialog machinery, slow on a busy machine
describe("ConfirmDialog", { timeout: 30_000 }, () => {
  it("is a modal alert dialog in the body, labelled by its title, with the confirm button focused", () => {
    const { container } = render(<div />);
    show();
    const dialog = screen.getByRole("alertdialog");
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(dialog.getAttribute("aria-label")).toBe("Delete list");
    expect(container.contains(dialog)).toBe(false);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Delete" }));
    expect(screen.getByRole("button", { name: "Cancel" })).toBeTruthy();
  });

  it("takes other labels and the primary colour when not destructive", () => {
    show({ confirmLabel: "Archive", cancelLabel: "Keep", destructive: false });
    expect(screen.getByRole("button", { name: "Archive" }).className).toContain("bg-primary");
    expect(screen.getByRole("button", { name: "Keep" })).toBeTruthy();
  });

  it.each([
    ["the confirm button", "confirm"],
    ["the cancel button", "cancel"],
  ])("%s answers %s", (_, answer) => {
    const { onConfirm, onCancel } = show();
    fireEvent.click(screen.getByRole("button", { name: answer === "confirm" ? "Delete" : "Cancel" }));
    expect(onConfirm).toHaveBeenCalledTimes(answer === "confirm" ? 1 : 0);
    expect(onCancel).toHaveBeenCalledTimes(answer === "cancel" ? 1 : 0);
  });

  it("cancels on Escape and suppresses the key's default", () => {
    const { onCancel, onConfirm } = show();
    const event = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    document.activeElement!.dispatchEvent(event);
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(onConfirm).not.toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(true);
  });

  it.each([
    ["starts and ends on the backdrop", "backdrop", "backdrop", 1],
    ["starts in the box and ends on the backdrop", "box", "backdrop", 0],
    ["starts on the backdrop and ends in the box", "backdrop", "box", 0],
  ])("a press that %s cancels %i times", (_, down, up, calls) => {
    const { onCancel } = show();
    const backdrop = screen.getByTestId("confirm-backdrop");
    const box = screen.getByRole("alertdialog");
    fireEvent.mouseDown(down === "backdrop" ? backdrop : box);
    fireEvent.mouseUp(up === "backdrop" ? backdrop : box);
    expect(onCancel).toHaveBeenCalledTimes(calls);
  });

  it("shows nothing while closed", () => {
    show({ open: false });
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });
});
