import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { ProgressPie } from "./ProgressPie";

describe("ProgressPie", () => {
  it.each([20, 14, 12] as const)("draws an image labelled with the counts at size %i", (size) => {
    render(<ProgressPie open={1} total={4} size={size} />);
    const pie = screen.getByRole("img", { name: "3 of 4 completed" });
    expect(pie.getAttribute("width")).toBe(String(size));
    expect(pie.getAttribute("viewBox")).toBe("0 0 20 20");
  });

  it.each([0, -3])("draws nothing for a total of %i", (total) => {
    const { container } = render(<ProgressPie open={0} total={total} />);
    expect(container.innerHTML).toBe("");
  });
});
