import { describe, expect, it } from "vitest";
import { SessionExpiredError } from "./errors";
import { ServerRoad } from "./requests";
import { SESSION_KEY, SessionStore } from "./session";
import { FakeServer, memoryStorage } from "./testSupport";

const unsigned = async () => null;

function setup(session: object | null = { accessToken: "a1", refreshToken: "r1", email: "e@x" }) {
  const storage = memoryStorage();
  const sessions = new SessionStore(storage);
  if (session) storage.setItem(SESSION_KEY, JSON.stringify(session));
  const server = new FakeServer();
  const road = new ServerRoad(server.fetch, sessions, unsigned);
  const stored = () => JSON.parse(storage.getItem(SESSION_KEY) ?? "null");
  return { server, road, sessions, stored, storage };
}

/** Answers 401 to the old token and 200 to the refreshed one. */
const byToken = (ok: unknown) => (request: { headers: Headers }) =>
  request.headers.get("Authorization") === "Bearer a2" ? { body: ok } : { status: 401, body: { error: "expired" } };

describe("signed-in requests", () => {
  it("needs a session", async () => {
    const { road, server } = setup(null);
    await expect(road.authedRequest("GET", "/api/auth/me")).rejects.toThrow("not authenticated");
    expect(server.requests).toEqual([]);
  });

  it("sends the bearer token, and a JSON content type only with a body", async () => {
    const { road, server } = setup();
    server.on("GET /api/a", { body: { x: 1 } }).on("POST /api/b", { status: 204 });
    expect(await road.authedRequest("GET", "/api/a")).toEqual({ x: 1 });
    expect(await road.authedFetch("/api/b", { y: 2 })).toBeUndefined();
    const [get, post] = server.requests;
    expect([get.headers.get("Authorization"), get.headers.has("Content-Type"), get.body]).toEqual(["Bearer a1", false, undefined]);
    expect([post.headers.get("Content-Type"), post.json()]).toEqual(["application/json", { y: 2 }]);
  });

  it("refreshes once on 401 and retries with the new token, keeping the old refresh token", async () => {
    const { road, server, stored } = setup();
    server.on("GET /api/a", byToken({ fine: true })).on("POST /api/auth/refresh", { body: { access_token: "a2" } });
    expect(await road.authedRequest("GET", "/api/a")).toEqual({ fine: true });
    expect(server.seen("POST /api/auth/refresh")[0].json()).toEqual({ refresh_token: "r1" });
    expect(server.seen("POST /api/auth/refresh")[0].headers.has("Authorization")).toBe(false);
    expect(stored()).toEqual({ accessToken: "a2", refreshToken: "r1", email: "e@x" });
  });

  it("lets two 401s share one refresh", async () => {
    const { road, server } = setup();
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    server.on("GET /api/a", byToken(1)).on("GET /api/b", byToken(2));
    server.on("POST /api/auth/refresh", async () => {
      await gate;
      return { body: { access_token: "a2", refresh_token: "r2" } };
    });
    const both = Promise.all([road.authedRequest("GET", "/api/a"), road.authedRequest("GET", "/api/b")]);
    await new Promise((resolve) => setTimeout(resolve, 0));
    release();
    expect(await both).toEqual([1, 2]);
    expect(server.seen("POST /api/auth/refresh")).toHaveLength(1);
  });

  it("does not retry a second 401 again", async () => {
    const { road, server } = setup();
    server.on("GET /api/a", { status: 401, body: "still no" }).on("POST /api/auth/refresh", { body: { access_token: "a2" } });
    await expect(road.authedRequest("GET", "/api/a")).rejects.toThrow("HTTP 401: still no");
    expect(server.seen("GET /api/a")).toHaveLength(2);
    expect(server.seen("POST /api/auth/refresh")).toHaveLength(1);
  });

  it("ends with SessionExpiredError when the refresh token is refused", async () => {
    const { road, server } = setup();
    server.on("GET /api/a", { status: 401, body: "" }).on("POST /api/auth/refresh", { status: 401, body: "" });
    await expect(road.authedRequest("GET", "/api/a")).rejects.toBeInstanceOf(SessionExpiredError);
  });

  it("leaves the 401 to the error table when the refresh fails otherwise", async () => {
    const { road, server, stored } = setup();
    server.on("GET /api/a", { status: 401, body: "nope" }).on("POST /api/auth/refresh", { status: 500, body: "down" });
    await expect(road.authedRequest("GET", "/api/a")).rejects.toThrow("HTTP 401: nope");
    expect(server.seen("GET /api/a")).toHaveLength(1);
    expect(stored().accessToken).toBe("a1");
  });

  it("does not store tokens refreshed for a session that ended meanwhile, nor retry for it", async () => {
    const { road, server, sessions, stored } = setup();
    server.on("GET /api/a", byToken(1));
    server.on("POST /api/auth/refresh", () => {
      sessions.remove();
      sessions.save({ accessToken: "b1", refreshToken: "s1", email: "other@x" });
      return { body: { access_token: "a2", refresh_token: "r2" } };
    });
    await expect(road.authedRequest("GET", "/api/a")).rejects.toMatchObject({ name: "SessionChangedError" });
    expect(stored()).toEqual({ accessToken: "b1", refreshToken: "s1", email: "other@x" });
    expect(server.seen("GET /api/a")).toHaveLength(1);
  });

  it("refuses a request bound to a session that has ended", async () => {
    const { road, server, sessions } = setup();
    const bound = sessions.generation;
    sessions.save({ accessToken: "b1", refreshToken: "s1", email: "other@x" });
    await expect(road.authedFetch("/api/sync/push", {}, bound)).rejects.toMatchObject({ name: "SessionChangedError" });
    expect(server.requests).toEqual([]);
  });

  it("uploads raw bytes with their own content type", async () => {
    const { road, server } = setup();
    server.on("POST /api/account/import", byToken({ imported: 3 })).on("POST /api/auth/refresh", { body: { access_token: "a2" } });
    const zip = new Uint8Array([80, 75, 3, 4]);
    expect(await road.authedUpload("/api/account/import", { bytes: zip, contentType: "application/zip" })).toEqual({ imported: 3 });
    const sent = server.seen("POST /api/account/import");
    expect(sent).toHaveLength(2);
    expect([sent[1].headers.get("Content-Type"), Array.from(sent[1].body as Uint8Array)]).toEqual(["application/zip", [80, 75, 3, 4]]);
  });
});

describe("requests made signed out", () => {
  it("send no token and fail with the body's error text", async () => {
    const { road, server } = setup(null);
    server.on("POST /api/auth/reset-password", { status: 400, body: { error: "the link has expired" } });
    await expect(road.unauthPost("/api/auth/reset-password", { token: "t", new_password: "p" })).rejects.toThrow("the link has expired");
    const [sent] = server.requests;
    expect([sent.headers.has("Authorization"), sent.headers.get("Content-Type"), sent.json()]).toEqual([
      false,
      "application/json",
      { token: "t", new_password: "p" },
    ]);
  });
});
