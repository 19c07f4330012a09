import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { useTextSubmit } from "./useTextSubmit";

function deferred() {
  let settle!: (value: boolean) => void;
  const promise = new Promise<boolean>((resolve) => (settle = resolve));
  return { promise, settle };
}

describe("useTextSubmit", () => {
  it.each([
    ["sends the trimmed text and clears it once sent", "  Milk ", true, ["Milk"], ""],
    ["keeps the text after a send that answered false", "Milk", false, ["Milk"], "Milk"],
    ["sends no empty text", "   ", true, [], "   "],
  ])("%s", async (_, typed, answer, sent, left) => {
    const send = vi.fn(async (_trimmed: string) => answer);
    const { result } = renderHook(() => useTextSubmit(send));
    act(() => result.current.setText(typed));
    await act(() => result.current.submit());
    expect(send.mock.calls.map(([text]) => text)).toEqual(sent);
    expect(result.current.text).toBe(left);
  });

  it("ignores a second submit while the first is on its way, and keeps text typed meanwhile", async () => {
    const call = deferred();
    const send = vi.fn(() => call.promise);
    const { result } = renderHook(() => useTextSubmit(send));
    act(() => result.current.setText("Milk"));
    let first!: Promise<void>;
    act(() => {
      first = result.current.submit();
    });
    await act(() => result.current.submit());
    act(() => result.current.setText("Bread"));
    await act(async () => {
      call.settle(true);
      await first;
    });
    expect(send).toHaveBeenCalledTimes(1);
    expect(result.current.text).toBe("Bread");
  });
});
