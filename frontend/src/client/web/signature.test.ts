import { beforeAll, describe, expect, it, vi } from "vitest";
import { ServerRoad } from "./requests";
import { SessionStore } from "./session";
import { makeSigner, NO_ED25519, NONCE_HEADER, SIGNATURE_HEADER } from "./signature";
import { FakeServer, memoryStorage, signingKeys } from "./testSupport";

const ORIGIN = "https://app.example.test";
let keys: Awaited<ReturnType<typeof signingKeys>>;

beforeAll(async () => {
  keys = await signingKeys();
});

function road(server: FakeServer, origin = ORIGIN, keyB64 = keys.publicB64, warn = vi.fn()) {
  const signer = makeSigner({ origin, origins: [ORIGIN], keyB64, crypto, warn });
  return new ServerRoad(server.fetch, new SessionStore(memoryStorage()), signer);
}

describe("signed answers", () => {
  it.each([
    ["a signed 200", 200, true, undefined, null],
    ["an unsigned 503", 503, false, undefined, null],
    ["an unsigned 429", 429, false, undefined, null],
    ["an unsigned 504", 504, false, undefined, null],
    ["an unsigned 500", 500, false, undefined, "server failed a security check: response is missing the server signature"],
    ["an unsigned 401", 401, false, undefined, "server failed a security check: response is missing the server signature"],
    ["a signature that is not base64", 200, false, "%%%", "server failed a security check: response signature is not base64"],
    ["a signature without its padding", 200, false, "A".repeat(86), "server failed a security check: response signature is not base64"],
    ["a signature of the wrong size", 200, false, btoa("x".repeat(63)), "server failed a security check: response signature does not verify"],
  ])("%s", async (_, status, sign, signature, failure) => {
    const server = new FakeServer().on("GET /api/x", {
      status,
      body: { ok: true },
      headers: signature ? { [SIGNATURE_HEADER]: signature } : {},
    });
    if (sign) server.signingKey = keys.privateKey;
    const answer = road(server).signedFetch("/api/x", { method: "GET" });
    if (failure) await expect(answer).rejects.toThrow(failure);
    else expect((await answer).status).toBe(status);
  });

  it("refuses an answer whose body differs by a byte from what was signed, even a 503", async () => {
    for (const status of [200, 503]) {
      const server = new FakeServer().on("GET /api/x", { status, body: "hello" });
      server.signingKey = keys.privateKey;
      server.tamper = true;
      await expect(road(server).signedFetch("/api/x", { method: "GET" })).rejects.toMatchObject({
        name: "ServerVerificationError",
        message: "server failed a security check: response signature does not verify",
      });
    }
  });

  it("sends a fresh 22-character nonce with each request", async () => {
    const server = new FakeServer().on("GET /api/x", { body: {} });
    server.signingKey = keys.privateKey;
    const r = road(server);
    await r.signedFetch("/api/x", { method: "GET" });
    await r.signedFetch("/api/x", { method: "GET" });
    const nonces = server.requests.map((q) => q.headers.get(NONCE_HEADER));
    expect(nonces[0]).toMatch(/^[A-Za-z0-9_-]{22}$/);
    expect(nonces[1]).not.toBe(nonces[0]);
  });

  it("checks nothing and sends no nonce on another origin", async () => {
    const server = new FakeServer().on("GET /api/x", { status: 500, body: "boom" });
    const answer = await road(server, "http://127.0.0.1:8080").signedFetch("/api/x", { method: "GET" });
    expect(answer.status).toBe(500);
    expect(server.requests[0].headers.has(NONCE_HEADER)).toBe(false);
  });

  it("turns verification off, saying so once, when the key cannot be imported", async () => {
    const warn = vi.fn();
    const server = new FakeServer().on("GET /api/x", { status: 500, body: "boom" });
    const r = road(server, ORIGIN, "not-a-key", warn);
    await r.signedFetch("/api/x", { method: "GET" });
    await r.signedFetch("/api/x", { method: "GET" });
    expect(warn.mock.calls).toEqual([[NO_ED25519]]);
    expect(server.requests.some((q) => q.headers.has(NONCE_HEADER))).toBe(false);
  });
});
