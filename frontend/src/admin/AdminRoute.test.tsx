import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CalyraClient } from "../client/client";
import { AuthContext } from "../shell/auth/useAuth";
import { resetAdminCheckForTests } from "./adminCheck";
import { AdminRoute } from "./AdminRoute";
import { ServerAdminEntry } from "./ServerAdminEntry";
import { adminAnswers } from "./fixtures.test-support";
import { REFRESH_MS } from "./useAdminConsole";

function fakeClient(overrides: Record<string, unknown> = {}) {
  const a = adminAnswers();
  return {
    platform: "web",
    adminProbe: vi.fn().mockResolvedValue({ is_admin: true }),
    adminOverview: vi.fn().mockResolvedValue(a.overview),
    adminUsers: vi.fn().mockResolvedValue(a.users),
    adminDevices: vi.fn().mockResolvedValue(a.devices),
    adminMailQueue: vi.fn().mockResolvedValue(a.mailQueue),
    adminErrors: vi.fn().mockResolvedValue(a.errors),
    adminSentry: vi.fn().mockRejectedValue("HTTP 501: sentry not configured"),
    adminReleases: vi.fn().mockResolvedValue({ releases: a.releases }),
    adminFlags: vi.fn().mockResolvedValue(a.flags),
    adminSetFlagGlobal: vi.fn(),
    adminSetFlagUser: vi.fn(),
    ...overrides,
  } as unknown as CalyraClient & Record<string, ReturnType<typeof vi.fn>>;
}

const closeSettings = vi.fn();

function show(client: CalyraClient, path = "/admin") {
  return render(
    <AuthContext.Provider value={{ email: "ann.silva@example.com", signOut: async () => {} }}>
      <MemoryRouter initialEntries={[path]}>
        <Routes>
          <Route path="/admin" element={<AdminRoute client={client} />} />
          <Route path="/todo" element={<p>the todo screen</p>} />
          <Route path="/settings" element={<ServerAdminEntry client={client} onCloseSettings={closeSettings} />} />
        </Routes>
      </MemoryRouter>
    </AuthContext.Provider>,
  );
}

const card = (name: string) => screen.getByRole("region", { name });
const settle = () => act(async () => {});

describe("the admin route", () => {
  beforeEach(() => resetAdminCheckForTests());
  afterEach(() => vi.useRealTimers());

  it("refuses an account that is no administrator, and leads back to the app", async () => {
    const client = fakeClient({ adminProbe: vi.fn().mockResolvedValue({ is_admin: false }) });
    show(client);
    expect(screen.getByText("Loading…")).toBeTruthy();
    await settle();
    expect(screen.getByText("This page requires a server admin account.")).toBeTruthy();
    expect(client.adminOverview).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("link", { name: "Back to the app" }));
    expect(screen.getByText("the todo screen")).toBeTruthy();
  });

  it("refuses a desktop client without asking the server", async () => {
    const client = fakeClient({ platform: "desktop" });
    show(client);
    await settle();
    expect(screen.getByText("This page requires a server admin account.")).toBeTruthy();
    expect(client.adminProbe).not.toHaveBeenCalled();
  });

  it("shows every card in order, each loading until its own answer, failures on their card", async () => {
    let answerUsers!: (v: unknown) => void;
    const client = fakeClient({
      adminUsers: vi.fn(() => new Promise((r) => (answerUsers = r))),
      adminMailQueue: vi.fn().mockRejectedValue("HTTP 500: queue table missing"),
    });
    show(client);
    await settle();
    const titles = screen.getAllByRole("heading", { level: 2 }).map((h) => h.textContent);
    // the error service said it is not set up: its list is hidden, the Errors card stays
    expect(titles).toEqual(["Server", "Releases", "Errors", "Activity", "Users", "Features", "Client fleet", "Mail queue"]);
    expect(within(card("Users")).getByText("Loading…")).toBeTruthy();
    expect(within(card("Mail queue")).getByRole("alert").textContent).toBe("HTTP 500: queue table missing");
    expect(screen.queryByText("Sentry — unresolved")).toBeNull();
    // "updated" waits for the whole cycle
    expect(screen.queryByText(/^updated /)).toBeNull();

    await act(async () => answerUsers(adminAnswers().users));
    // a second may pass between the answer and the drawing on a loaded machine
    expect(screen.getByText(/^updated [01]s ago$/)).toBeTruthy();
    const server = card("Server");
    expect(within(server).getByText("2d 7h")).toBeTruthy();
    expect(within(server).getByText("390.0 GB used of 500.0 GB · 110.0 GB free")).toBeTruthy();
    expect(within(server).getByRole("meter", { name: "Disk usage" }).dataset.tone).toBe("amber");
    expect(server.textContent).toContain("Per-user quota: 1.0 GB · 1 user over 80%");
    const users = card("Users");
    expect(within(users).getByRole("img", { name: "Admin" })).toBeTruthy();
    expect(within(users).getByRole("img", { name: "Email not verified" })).toBeTruthy();
    expect(within(users).getByText("85%").className).toContain("orange");
    const fleet = card("Client fleet");
    expect(within(fleet).getByText("v1.0.9").getAttribute("title")).toBe("This build is v1.0.10");
    expect(within(fleet).getByText("iOS", { selector: "td" }).closest("tr")!.dataset.gone).toBe("true");
    expect(within(card("Errors")).getByText("desktop")).toBeTruthy();
    expect(within(card("Releases")).getByText("App Store Connect")).toBeTruthy();
  });

  it("opens and closes a report's stack", async () => {
    show(fakeClient());
    await settle();
    const row = within(card("Errors")).getByTitle("Show stack");
    fireEvent.click(row);
    expect(screen.getByText(/at PageTree/)).toBeTruthy();
    expect(row.getAttribute("title")).toBe("Hide stack");
    fireEvent.click(row);
    expect(screen.queryByText(/at PageTree/)).toBeNull();
  });

  it("hides releases that are not set up, and refreshes every minute and on Refresh", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const client = fakeClient({ adminReleases: vi.fn().mockRejectedValue("no releases") });
    show(client);
    await settle();
    expect(screen.queryByRole("region", { name: "Releases" })).toBeNull();
    expect(client.adminOverview).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTimeAsync(REFRESH_MS));
    expect(client.adminOverview).toHaveBeenCalledTimes(2);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Refresh" })));
    expect(client.adminOverview).toHaveBeenCalledTimes(3);
  });

  it("switches a flag for one account, and keeps the box as it was when the change fails", async () => {
    const changed = { flag: "email", description: "The Email module.", enabled_for_all: false, user_ids: ["u-ann", "u-ben"] };
    const client = fakeClient({
      adminSetFlagUser: vi.fn().mockResolvedValueOnce(changed).mockRejectedValueOnce("HTTP 500: flag store down"),
    });
    show(client);
    await settle();
    const email = screen.getByRole("group", { name: "email" });
    const ben = within(email).getByRole("checkbox", { name: "ben.okafor@example.com" }) as HTMLInputElement;
    expect(ben.checked).toBe(false);
    await act(async () => fireEvent.click(ben));
    expect(client.adminSetFlagUser).toHaveBeenCalledWith("email", "u-ben", true);
    expect(ben.checked).toBe(true);
    expect(within(email).getByText("Enabled for 2 accounts.")).toBeTruthy();

    await act(async () => fireEvent.click(ben));
    expect(client.adminSetFlagUser).toHaveBeenLastCalledWith("email", "u-ben", false);
    expect(within(email).getByRole("alert").textContent).toBe("HTTP 500: flag store down");
    expect(ben.checked).toBe(true);

    // a flag on for everyone leaves the single boxes checked and disabled
    const timeline = screen.getByRole("group", { name: "projects_timeline" });
    const annBox = within(timeline).getByRole("checkbox", { name: "ann.silva@example.com" }) as HTMLInputElement;
    expect(annBox.checked && annBox.disabled).toBe(true);
  });

  it.each([
    ["an administrator", true],
    ["anyone else", false],
  ])("offers the console in the settings to %s", async (_, admin) => {
    show(fakeClient({ adminProbe: vi.fn().mockResolvedValue({ is_admin: admin }) }), "/settings");
    await settle();
    const entry = screen.queryByRole("button", { name: "Server admin dashboard" });
    expect(entry !== null).toBe(admin);
    if (!entry) return;
    await act(async () => fireEvent.click(entry));
    expect(closeSettings).toHaveBeenCalled();
    expect(screen.getByRole("heading", { name: "Server admin" })).toBeTruthy();
  });
});
