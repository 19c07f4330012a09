// Fakes for the web client's tests: a storage in memory, access tokens, and
// a stand-in for the server that answers by route and can sign like the
// real one.

import { signedMessage, NONCE_HEADER, SIGNATURE_HEADER } from "./signature";

export function memoryStorage(): Storage & { map: Map<string, string> } {
  const map = new Map<string, string>();
  return {
    map,
    get length() {
      return map.size;
    },
    clear: () => map.clear(),
    key: (i: number) => [...map.keys()][i] ?? null,
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, v),
    removeItem: (k: string) => void map.delete(k),
  };
}

const b64url = (text: string) =>
  btoa(String.fromCharCode(...new TextEncoder().encode(text))).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");

/** An access token whose payload is `payload`. */
export function tokenFor(payload: object): string {
  return `${b64url('{"alg":"HS256"}')}.${b64url(JSON.stringify(payload))}.sig`;
}

export interface SeenRequest {
  method: string;
  path: string;
  headers: Headers;
  body: string | Uint8Array | undefined;
  json(): unknown;
}

export interface Reply {
  status?: number;
  body?: unknown;
  headers?: Record<string, string>;
}

type Handler = (request: SeenRequest) => Reply | Promise<Reply>;

/** Answers by "METHOD path" (path without its query); unknown routes get 404. */
export class FakeServer {
  readonly requests: SeenRequest[] = [];
  private routes = new Map<string, Handler>();
  signingKey: CryptoKey | null = null;
  /** What to sign instead of the body, to make a signature that does not verify. */
  tamper = false;

  on(route: string, handler: Handler | Reply): this {
    this.routes.set(route, typeof handler === "function" ? handler : () => handler);
    return this;
  }

  seen(route: string): SeenRequest[] {
    return this.requests.filter((r) => `${r.method} ${r.path.split("?")[0]}` === route);
  }

  readonly fetch = async (path: string, init: RequestInit): Promise<Response> => {
    const body = init.body as string | Uint8Array | undefined;
    const request: SeenRequest = {
      method: init.method ?? "GET",
      path,
      headers: new Headers(init.headers),
      body,
      json: () => JSON.parse(typeof body === "string" ? body : new TextDecoder().decode(body)),
    };
    this.requests.push(request);
    const handler = this.routes.get(`${request.method} ${path.split("?")[0]}`);
    const reply = handler ? await handler(request) : { status: 404, body: { error: "not found" } };
    const status = reply.status ?? 200;
    const text = reply.body === undefined ? "" : typeof reply.body === "string" ? reply.body : JSON.stringify(reply.body);
    const bytes = new TextEncoder().encode(text);
    const headers = new Headers(reply.headers);
    const nonce = request.headers.get(NONCE_HEADER);
    if (this.signingKey && nonce !== null && !headers.has(SIGNATURE_HEADER)) {
      const signed = this.tamper ? new TextEncoder().encode(`${text}x`) : bytes;
      const message = await signedMessage(crypto.subtle, nonce, status, signed);
      const signature = new Uint8Array(await crypto.subtle.sign({ name: "Ed25519" }, this.signingKey, message as BufferSource));
      headers.set(SIGNATURE_HEADER, btoa(String.fromCharCode(...signature)));
    }
    return new Response(status === 204 ? null : bytes, { status, headers });
  };
}

/** A new Ed25519 key pair, with the public key as standard base64. */
export async function signingKeys(): Promise<{ privateKey: CryptoKey; publicB64: string }> {
  const pair = (await crypto.subtle.generateKey({ name: "Ed25519" }, true, ["sign", "verify"])) as CryptoKeyPair;
  const raw = new Uint8Array(await crypto.subtle.exportKey("raw", pair.publicKey));
  return { privateKey: pair.privateKey, publicB64: btoa(String.fromCharCode(...raw)) };
}
