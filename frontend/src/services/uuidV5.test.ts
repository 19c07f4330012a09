import { describe, expect, it } from "vitest";
import { uuidV5 } from "./uuidV5";

const DNS = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
const NOTES_INBOX = "3f0c9a2e-7b1d-4b8f-9c6a-2d5e8f1a4b7c";

describe("uuidV5", () => {
  it.each([
    [DNS, "www.example.com", "2ed6657d-e927-568b-95e1-2665a8aea6a2"],
    [DNS.toUpperCase(), "www.example.com", "2ed6657d-e927-568b-95e1-2665a8aea6a2"],
    [NOTES_INBOX, "u1|notes-inbox", "9acb9505-216f-5267-8860-176cb44d3e70"],
    [NOTES_INBOX, "u1|daily-notes-folder", "5799fdd1-3e96-5c1c-b51a-a2052f86bafa"],
    [NOTES_INBOX, "u1|daily-note|2027-03-10", "4bca9387-a2a5-56ef-958a-0452f4c05941"],
  ])("%s / %s → %s", async (namespace, name, expected) => {
    expect(await uuidV5(namespace, name)).toBe(expected);
  });

  it("rejects a namespace that is not a UUID", async () => {
    await expect(uuidV5("not-a-uuid", "x")).rejects.toThrow("Not a UUID");
  });
});
