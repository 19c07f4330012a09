import { describe, expect, it } from "vitest";
import { parseStoredFlag, parseStoredSet } from "./storedValues";

describe("parseStoredSet", () => {
  it.each<[string, string | null, string[]]>([
    ["absent", null, []],
    ["a list of uuids", '["a","b"]', ["a", "b"]],
    ["not JSON", "[a", []],
    ["not a list", '{"a":1}', []],
    ["non-text members are dropped", '["a",1,null]', ["a"]],
  ])("%s", (_name, text, expected) => expect([...parseStoredSet(text)]).toEqual(expected));
});

describe("parseStoredFlag", () => {
  it.each<[string | null, boolean, boolean]>([
    [null, true, true],
    ["0", true, false],
    ["1", true, true],
    ["junk", true, true],
    [null, false, false],
    ["1", false, true],
    ["junk", false, false],
  ])("%s with default %s reads %s", (text, defaultOn, expected) => expect(parseStoredFlag(text, defaultOn)).toBe(expected));
});
