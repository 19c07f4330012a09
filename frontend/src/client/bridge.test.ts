import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mockBridge } from "../../tests/support/mock";
import { alertBox, confirmBox, invoke, isPermissionGranted, listen, shellOs } from "./bridge";

const bridge = mockBridge();
const ipc = (window as unknown as { __QIRO_IPC__: unknown }).__QIRO_IPC__;

function withoutShell() {
  delete (window as unknown as { __QIRO_IPC__?: unknown }).__QIRO_IPC__;
}

function stubPermission(permission: NotificationPermission) {
  vi.stubGlobal("Notification", Object.assign(vi.fn(), { permission, requestPermission: vi.fn(async () => "granted") }));
}

beforeEach(() => {
  (window as unknown as { __QIRO_IPC__: unknown }).__QIRO_IPC__ = ipc;
  bridge.reset();
});

afterEach(() => {
  (window as unknown as { __QIRO_IPC__: unknown }).__QIRO_IPC__ = ipc;
});

describe("shell bridge", () => {
  it("invokes with the argument object and rejects with the shell's string", async () => {
    bridge.respond("list_lists", [{ id: 1 }]);
    expect(await invoke("list_lists")).toEqual([{ id: 1 }]);
    expect(bridge.calls[0]).toEqual({ command: "list_lists", payload: {}, headers: undefined });
    bridge.fail("delete_task", "no database open");
    await expect(invoke("delete_task", { taskId: 1 })).rejects.toBe("no database open");
  });

  it("listens through the event plugin and unlistens after dropping the callback", async () => {
    const heard = vi.fn();
    const unlisten = await listen("changed", heard);
    bridge.emit("changed", null);
    expect(heard).toHaveBeenCalledWith({ event: "changed", payload: null });
    const [listenArgs] = bridge.callsOf("plugin:event|listen");
    expect(listenArgs).toEqual({ event: "changed", target: { kind: "Any" }, handler: expect.any(Number) });
    let callbackGoneFirst = false;
    const ipcNow = (window as unknown as { __QIRO_IPC__: { invoke: (c: string, p: unknown) => Promise<unknown> } }).__QIRO_IPC__;
    const realInvoke = ipcNow.invoke;
    vi.spyOn(ipcNow, "invoke").mockImplementation((command: string, payload: unknown) => {
      if (command === "plugin:event|unlisten") {
        bridge.emit("changed", null);
        callbackGoneFirst = heard.mock.calls.length === 1;
      }
      return realInvoke(command, payload);
    });
    await unlisten();
    expect(callbackGoneFirst).toBe(true);
    expect(bridge.callsOf("plugin:event|unlisten")).toEqual([{ event: "changed", eventId: expect.any(Number) }]);
    expect(bridge.listenerCount("changed")).toBe(0);
  });

  it("reports the shell's operating system and throws without a shell", () => {
    expect(shellOs()).toBe("linux");
    withoutShell();
    expect(() => shellOs()).toThrow();
  });

  it.each([
    ["default", true, true, true],
    ["default", true, false, false],
    ["granted", true, false, true],
    ["denied", true, true, false],
    ["default", false, true, false],
    ["granted", false, false, true],
  ] as const)("permission %s, shell %s, plugin says %s: granted is %s", async (permission, shell, plugin, expected) => {
    stubPermission(permission);
    bridge.respond("plugin:notification|is_permission_granted", plugin);
    if (!shell) withoutShell();
    expect(await isPermissionGranted()).toBe(expected);
    expect(bridge.calls.length).toBe(permission === "default" && shell ? 1 : 0);
  });

  it("shows message boxes through the dialog plugin: OK is yes, a failure is no", async () => {
    bridge.respond("plugin:dialog|message", true);
    expect(await confirmBox("Delete the list?")).toBe(true);
    expect(bridge.callsOf("plugin:dialog|message")[0]).toEqual({
      message: "Delete the list?",
      title: "Qirō",
      kind: "warning",
      buttons: "OkCancel",
    });
    bridge.respond("plugin:dialog|message", false);
    expect(await confirmBox("Delete?")).toBe(false);
    bridge.fail("plugin:dialog|message", "Command plugin:dialog|message not allowed by ACL");
    expect(await confirmBox("Delete?")).toBe(false);
    await expect(alertBox("Saved.")).resolves.toBeUndefined();
    expect(bridge.callsOf("plugin:dialog|message").at(-1)).toEqual({ message: "Saved.", title: "Qirō", kind: "info", buttons: "Ok" });
  });

  it("uses the browser's boxes outside the shell", async () => {
    withoutShell();
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    expect(await confirmBox("Sure?")).toBe(true);
    await alertBox("Done");
    expect(confirm).toHaveBeenCalledWith("Sure?");
    expect(alert).toHaveBeenCalledWith("Done");
  });
});
