import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { AppearanceSection } from "./AppearanceSection";

afterEach(() => localStorage.clear());

describe("the appearance section", () => {
  it("stores and applies a theme and a look at once, and shows the stored ones", () => {
    localStorage.setItem("qiro_theme", "forest");
    render(<AppearanceSection />);
    expect(screen.getByRole("radio", { name: /Forest/ })).toHaveProperty("checked", true);
    expect(screen.getByRole("radio", { name: /System/ })).toHaveProperty("checked", true);

    fireEvent.click(screen.getByRole("radio", { name: /Ocean/ }));
    fireEvent.click(screen.getByRole("radio", { name: "Dark" }));
    expect([localStorage.getItem("qiro_theme"), localStorage.getItem("qiro_appearance")]).toEqual(["ocean", "dark"]);
    expect(document.documentElement.dataset.theme).toBe("ocean");
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    expect(screen.getByRole("radio", { name: /Ocean/ })).toHaveProperty("checked", true);
  });
});
