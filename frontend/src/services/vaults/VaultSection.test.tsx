import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { VaultDto } from "../../client/types";
import { buildMembership, splitContainers } from "./membership";
import { vaultClient } from "./testClient";
import { vault } from "./testVaults";
import { useVaultMembership } from "./useVaultMembership";
import { VaultSection } from "./VaultSection";
import { frameOver } from "../../../tests/support/frame";

interface Box {
  uuid: string;
  name: string;
}
const boxes: Box[] = [
  { uuid: "l1", name: "Groceries" },
  { uuid: "l2", name: "Taxes" },
  { uuid: "l3", name: "Salary" },
];

function draw(vaults: VaultDto[], memberLists: string[][], options: { visible?: Set<string>; moduleId?: string } = {}) {
  const client = vaultClient(vaults);
  const membership = buildMembership(vaults, memberLists);
  const moduleId = options.moduleId ?? "todo";
  const { vaulted } = splitContainers(boxes, membership, moduleId);
  const view = render(
    <VaultSection
      moduleId={moduleId}
      vaults={membership.vaults}
      members={membership.members}
      containers={vaulted}
      renderContainer={(b) => <span>{b.name}</span>}
      visible={options.visible}
      client={client.asClient()}
    />,
  );
  return { client, view };
}

const heading = () => screen.getByRole("button", { name: "Vaults" });

describe("vault section", () => {
  it("is not drawn when no vault names the module, even one holding its containers", () => {
    const { view } = draw([vault("v", { apps: ["notes"] })], [["l1"]]);
    expect(view.container.innerHTML).toBe("");
  });

  it("lists the module's vaults in order, the locked one marked and the open one with its containers", () => {
    draw(
      [vault("a", { name: "Finance" }), vault("n", { apps: ["notes"] }), vault("b", { name: "", locked: true })],
      [["l2", "l3"], ["l1"], []],
    );
    const rows = within(screen.getByRole("region", { name: "Vaults" })).getAllByRole("listitem");
    expect(rows.map((r) => r.textContent)).toEqual(["FinanceTaxesSalary", "Vault locked"]);
    expect(screen.queryByText("Groceries")).toBeNull();
  });

  it("collapses and expands under the module's key, starting from what is stored", () => {
    localStorage.setItem("ui:vaults_expanded:todo", "0");
    draw([vault("a", { name: "Finance" })], [["l2"]]);
    expect(heading().getAttribute("aria-expanded")).toBe("false");
    expect(screen.queryByText("Finance")).toBeNull();
    fireEvent.click(heading());
    expect(localStorage.getItem("ui:vaults_expanded:todo")).toBe("1");
    screen.getByText("Taxes");
    fireEvent.click(heading());
    expect(localStorage.getItem("ui:vaults_expanded:todo")).toBe("0");
    expect(screen.queryByText("Taxes")).toBeNull();
  });

  it("toggles an open vault's containers without touching the vault", () => {
    const { client } = draw([vault("a", { name: "Finance" })], [["l2"]]);
    const row = screen.getByRole("button", { name: "Finance" });
    expect(row.getAttribute("aria-expanded")).toBe("true");
    fireEvent.click(row);
    expect(screen.queryByText("Taxes")).toBeNull();
    fireEvent.click(row);
    screen.getByText("Taxes");
    expect(client.relockVault).not.toHaveBeenCalled();
  });

  it("locks an open vault from its lock button without collapsing it, ignoring a failure", async () => {
    const { client } = draw([vault("a", { name: "Finance" })], [["l2"]]);
    client.relockVault.mockRejectedValue("db lock poisoned");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Lock Finance" })));
    expect(client.relockVault).toHaveBeenCalledWith("a");
    screen.getByText("Taxes");
  });

  it("opens the unlock dialog of a locked vault from its row, a native button (so Enter and Space too), and never expands it", () => {
    draw([vault("b", { name: "Health", locked: true })], [["l1"]]);
    const row = screen.getByRole("button", { name: "Health locked" });
    expect(row.tagName).toBe("BUTTON");
    expect(row.getAttribute("aria-expanded")).toBeNull();
    fireEvent.click(row);
    screen.getByRole("dialog", { name: "Unlock Health" });
    expect(screen.queryByText("Groceries")).toBeNull();
  });

  it("gives the focus back to the locked row when the unlock dialog closes", async () => {
    draw([vault("b", { name: "Health", locked: true })], []);
    const row = screen.getByRole("button", { name: "Health locked" });
    row.focus();
    fireEvent.click(row);
    expect(document.activeElement).toBe(screen.getByLabelText("Vault password"));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    await act(async () => new Promise((resolve) => setTimeout(resolve, 10)));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(row);
  });

  it("closes the unlock dialog after a successful unlock", async () => {
    const { client } = draw([vault("b", { name: "Health", locked: true })], []);
    fireEvent.click(screen.getByRole("button", { name: "Health locked" }));
    fireEvent.change(screen.getByLabelText("Vault password"), { target: { value: "pw" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Unlock" })));
    expect(client.unlockVault).toHaveBeenCalledWith("b", "pw");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it.each([
    ["no filter and no members", undefined, [[]], "Nothing secured yet — add items in Settings → Vaults."],
    ["members of another module only", undefined, [["p1"]], "Nothing secured yet — add items in Settings → Vaults."],
    ["a filter hiding every member", new Set(["l1"]), [["l2", "l3"]], "No matches in this vault."],
  ])("with %s says so", (_name, visible, memberLists, text) => {
    draw([vault("a", { name: "Finance" })], memberLists, { visible });
    screen.getByText(text);
  });

  it("keeps only the members in the visible set", () => {
    draw([vault("a", { name: "Finance" })], [["l2", "l3"]], { visible: new Set(["l3"]) });
    expect(screen.queryByText("Taxes")).toBeNull();
    screen.getByText("Salary");
  });
});

function Probe({ client }: { client: ReturnType<typeof vaultClient> }) {
  const m = useVaultMembership(client.asClient());
  return (
    <output data-testid="m">
      {m.vaults.map((v) => `${v.uuid}${v.locked ? "!" : ""}:${[...(m.members.get(v.uuid) ?? [])].join(",")}`).join(" ")}
      {"|"}
      {[...m.vaultOf].map(([c, v]) => `${c}>${v}`).join(" ")}
    </output>
  );
}

describe("useVaultMembership", () => {
  it("publishes vaults, members and the inverse map together and again on each change", async () => {
    const client = vaultClient([vault("a"), vault("b")], { a: ["l1", "l2"], b: ["p1"] });
    render(<Probe client={client} />);
    await act(async () => {});
    expect(screen.getByTestId("m").textContent).toBe("a:l1,l2 b:p1|l1>a l2>a p1>b");
    expect(client.listVaultMembers.mock.calls).toEqual([["a"], ["b"]]);
    client.vaults = [vault("a", { locked: true })];
    await act(async () => client.emitChange());
    await frameOver();
    expect(screen.getByTestId("m").textContent).toBe("a!:l1,l2|l1>a l2>a");
  });

  it("keeps what it published when a call fails", async () => {
    const client = vaultClient([vault("a")], { a: ["l1"] });
    render(<Probe client={client} />);
    await act(async () => {});
    client.vaults = [vault("a"), vault("b")];
    client.listVaultMembers.mockImplementation(async (uuid: string) => (uuid === "b" ? Promise.reject("db lock poisoned") : ["l1"]));
    await act(async () => client.emitChange());
    await frameOver();
    expect(screen.getByTestId("m").textContent).toBe("a:l1|l1>a");
  });

  it("drops an answer overtaken by a newer fetch", async () => {
    const client = vaultClient([vault("a")], { a: ["l1"] });
    let releaseOld!: () => void;
    client.listVaults.mockImplementationOnce(
      () => new Promise((resolve) => (releaseOld = () => resolve([vault("stale")]))),
    );
    render(<Probe client={client} />);
    await act(async () => client.emitChange());
    await frameOver();
    await act(async () => releaseOld());
    expect(screen.getByTestId("m").textContent).toBe("a:l1|l1>a");
  });

  it("shows an overtaken answer while no later one has arrived, so fast notifications cannot starve it", async () => {
    const client = vaultClient([vault("a")], { a: ["l1"] });
    const pending: (() => void)[] = [];
    client.listVaults.mockImplementation(
      () => new Promise((resolve) => pending.push(() => resolve(client.vaults.map((v) => ({ ...v }))))),
    );
    render(<Probe client={client} />);
    await act(async () => client.emitChange());
    await frameOver();
    await act(async () => pending[0]());
    expect(screen.getByTestId("m").textContent).toBe("a:l1|l1>a");
  });
});
