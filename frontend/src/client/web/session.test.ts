import { describe, expect, it } from "vitest";
import { SESSION_KEY, SessionStore, userIdOf } from "./session";
import { memoryStorage } from "./testSupport";

const b64url = (text: string) =>
  btoa(String.fromCharCode(...new TextEncoder().encode(text))).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
const token = (payload: string) => `${b64url('{"alg":"HS256"}')}.${b64url(payload)}.sig`;

describe("userIdOf", () => {
  it.each([
    ["a sub", token('{"sub":"user-42","exp":1}'), "user-42"],
    ["a numeric sub", token('{"sub":42}'), "42"],
    ["no sub", token('{"exp":1}'), null],
    ["an empty sub", token('{"sub":""}'), null],
    ["two parts, the payload second", `${b64url("{}")}.${b64url('{"sub":"u2"}')}`, "u2"],
    ["one part only", b64url('{"sub":"u"}'), null],
    ["a payload that is not JSON", `x.${b64url("not json")}.y`, null],
    ["a payload that is not base64", "x.%%%.y", null],
    // "ÿ?>" encodes to bytes whose base64 holds "/" and "+", which the URL-safe form writes "_" and "-"
    ["URL-safe characters", token('{"sub":"ÿ?>ÿ?>"}'), "ÿ?>ÿ?>"],
  ])("%s", (_, accessToken, expected) => {
    expect(userIdOf(accessToken)).toBe(expected);
  });

  it("reads tokens whose payload needs the URL-safe alphabet", () => {
    const raw = token('{"sub":"ÿ?>ÿ?>"}').split(".")[1];
    expect(raw).toMatch(/[-_]/);
  });
});

describe("the stored session", () => {
  it("stores refreshed tokens only into the session they were refreshed for, keeping the old refresh token", () => {
    const storage = memoryStorage();
    const sessions = new SessionStore(storage);
    sessions.save({ accessToken: "a1", refreshToken: "r1", email: "e@x" });
    const generation = sessions.generation;
    expect(sessions.storeRefreshed("r1", "a2", null)).toBe(true);
    expect(sessions.read()).toEqual({ accessToken: "a2", refreshToken: "r1", email: "e@x" });
    expect(sessions.generation).toBe(generation);
    expect(sessions.storeRefreshed("r-old", "a3", "r3")).toBe(false);
    sessions.remove();
    expect(sessions.storeRefreshed("r1", "a4", "r4")).toBe(false);
    expect(storage.map.has(SESSION_KEY)).toBe(false);
    expect(sessions.generation).toBe(generation + 1);
  });

  it("treats a stored value that is not a session as signed out", () => {
    const storage = memoryStorage();
    storage.setItem(SESSION_KEY, '{"accessToken":1}');
    expect(new SessionStore(storage).read()).toBeNull();
    storage.setItem(SESSION_KEY, "{broken");
    expect(new SessionStore(storage).read()).toBeNull();
  });
});
