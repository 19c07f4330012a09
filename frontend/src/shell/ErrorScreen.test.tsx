import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import * as report from "../client/report";
import { ErrorScreen } from "./ErrorScreen";

function Broken(): never {
  throw new Error("the list went missing");
}

describe("error screen", () => {
  it("reports the render error with its component stack and offers a reload", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const reportSpy = vi.spyOn(report, "reportClientError");
    const reload = vi.fn();
    render(
      <ErrorScreen reload={reload}>
        <Broken />
      </ErrorScreen>,
    );
    const alert = screen.getByRole("alert");
    expect(alert.querySelector("h1")?.textContent).toBe("Something went wrong");
    expect(alert.textContent).toContain(
      "Qirō hit an error it couldn’t recover from. Your data is safe — reloading picks up where you left off. The problem has been reported.",
    );
    expect(alert.querySelector("pre")?.textContent).toBe("the list went missing");
    expect(reportSpy).toHaveBeenCalledTimes(1);
    const [error, context] = reportSpy.mock.calls[0];
    expect((error as Error).message).toBe("the list went missing");
    expect(context?.source).toBe("ErrorBoundary");
    expect(context?.componentStack).toContain("Broken");
    fireEvent.click(screen.getByRole("button", { name: "Reload" }));
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it("draws its children while nothing throws", () => {
    render(
      <ErrorScreen>
        <p>fine</p>
      </ErrorScreen>,
    );
    expect(screen.getByText("fine")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
