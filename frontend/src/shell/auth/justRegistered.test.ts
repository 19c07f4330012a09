import { describe, expect, it, vi } from "vitest";

// Each load of the module is one page of the window; session storage lives
// on across a reload of it.
async function openPage() {
  vi.resetModules();
  return import("./justRegistered");
}

describe("the just-registered marker", () => {
  it("is seen all through the page that took it and by no page after it", async () => {
    const page = await openPage();
    page.markJustRegistered("a@b.c");
    expect(page.takeJustRegistered()).toBe("a@b.c");
    expect(page.takeJustRegistered()).toBe("a@b.c");
    const reloaded = await openPage();
    expect(reloaded.takeJustRegistered()).toBeNull();
  });

  it("reaches the page after the registration, once", async () => {
    (await openPage()).markJustRegistered("a@b.c");
    expect((await openPage()).takeJustRegistered()).toBe("a@b.c");
    expect((await openPage()).takeJustRegistered()).toBeNull();
  });

  it("names the newer account after a second registration in the same page", async () => {
    const page = await openPage();
    page.markJustRegistered("a@b.c");
    expect(page.takeJustRegistered()).toBe("a@b.c");
    page.markJustRegistered("d@e.f");
    expect(page.takeJustRegistered()).toBe("d@e.f");
    expect((await openPage()).takeJustRegistered()).toBeNull();
  });
});
