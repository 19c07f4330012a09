import { act, render } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { clearIntentsForTests, postIntent } from "./intents";
import { PaneContext } from "./paneContext";
import { useIntent } from "./useIntent";

function Taker({ onIntent }: { onIntent: (i: unknown) => void }) {
  useIntent(["notes:open-page"], onIntent);
  return null;
}

function inPane(id: string, index: number, onIntent: (i: unknown) => void) {
  return (
    <PaneContext.Provider value={{ id, index, moduleId: "notes", isActive: index === 0 }}>
      <Taker onIntent={onIntent} />
    </PaneContext.Provider>
  );
}

describe("useIntent", () => {
  beforeEach(clearIntentsForTests);

  it("takes an intent posted before it mounted, and later ones for its own pane only", () => {
    postIntent({ kind: "notes:open-page", uuid: "early" });
    const inA = vi.fn();
    const inB = vi.fn();
    render(
      <>
        {inPane("a", 0, inA)}
        {inPane("b", 1, inB)}
      </>,
    );
    expect(inA).toHaveBeenCalledWith({ kind: "notes:open-page", uuid: "early" });
    act(() => postIntent({ kind: "notes:open-page", uuid: "for-b" }, "b"));
    expect(inB).toHaveBeenCalledWith({ kind: "notes:open-page", uuid: "for-b" });
    expect(inA).toHaveBeenCalledTimes(1);
  });
});
