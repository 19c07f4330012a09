import { describe, expect, it } from "vitest";
import { keptByField } from "./ownCtrlSpace";

describe("keptByField", () => {
  const field = (html: string) => {
    document.body.innerHTML = html;
    return document.getElementById("target");
  };
  it.each([
    ["the field itself", '<textarea id="target" data-own-ctrl-space></textarea>', true],
    ["inside the field", '<div data-own-ctrl-space><span id="target"></span></div>', true],
    ["an ordinary field", '<textarea id="target"></textarea>', false],
    ["the page", '<div id="target"></div>', false],
  ])("%s", (_, html, kept) => expect(keptByField(field(html))).toBe(kept));
  it("no target", () => expect(keptByField(null)).toBe(false));
});
