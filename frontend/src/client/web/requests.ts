// Every call to the server: the signature check of each answer, the bearer
// token of the stored session, one token refresh and one retry after a 401,
// and a failed answer turned into its error. All paths are on the page's own
// origin: the web edition is served by the server it talks to.

import { answerError, httpError, NOT_AUTHENTICATED, SessionChangedError, SessionExpiredError, unauthError } from "./errors";
import type { SessionStore } from "./session";
import { SIGNATURE_HEADER, NONCE_HEADER, type Signer } from "./signature";

export interface Answer {
  status: number;
  ok: boolean;
  bytes: Uint8Array;
  text(): string;
  json<T = unknown>(): T;
}

export type Fetch = (path: string, init: RequestInit) => Promise<Response>;

const decoder = new TextDecoder();

function answerOf(status: number, ok: boolean, bytes: Uint8Array): Answer {
  return {
    status,
    ok,
    bytes,
    text: () => decoder.decode(bytes),
    json: <T>() => JSON.parse(decoder.decode(bytes)) as T,
  };
}

/** A body sent as it is, with its own content type (the account import's zip). */
export interface RawBody {
  bytes: Uint8Array;
  contentType: string;
}

/** Which session a request is for: the generation it must still be in. */
export type Bound = number | undefined;

export class ServerRoad {
  private refreshing: Promise<string | null> | null = null;

  constructor(
    private readonly fetcher: Fetch,
    private readonly sessions: SessionStore,
    private readonly signer: Signer,
  ) {}

  /** Sends the request, reads the whole body and checks the server's signature when verification is on. */
  async signedFetch(path: string, init: RequestInit = {}): Promise<Answer> {
    const signing = await this.signer();
    const headers = new Headers(init.headers);
    if (signing) headers.set(NONCE_HEADER, signing.nonce);
    const response = await this.fetcher(path, { ...init, headers });
    const bytes = new Uint8Array(await response.arrayBuffer());
    if (signing) await signing.check(response.status, bytes, response.headers.get(SIGNATURE_HEADER));
    return answerOf(response.status, response.ok, bytes);
  }

  /**
   * A request of the signed-in user. Fails with "not authenticated" without
   * a session; a 401 refreshes the token once and sends once more. With
   * `bound`, the request belongs to that session generation and fails with
   * SessionChangedError once another session has taken its place.
   */
  async authedRequest<T = unknown>(method: string, path: string, body?: unknown, bound?: Bound): Promise<T> {
    const answer = await this.sendAuthed(method, path, body === undefined ? undefined : JSON.stringify(body), bound);
    return this.result<T>(answer);
  }

  authedFetch<T = unknown>(path: string, body?: unknown, bound?: Bound): Promise<T> {
    return this.authedRequest<T>("POST", path, body, bound);
  }

  /** POST of raw bytes with their content type, signed in, with the same refresh-and-retry. */
  async authedUpload<T = unknown>(path: string, raw: RawBody): Promise<T> {
    return this.result<T>(await this.sendAuthed("POST", path, raw));
  }

  /** POST of a JSON body without a token; a failure carries the body's `error` text when it has one. */
  async unauthPost(path: string, body: unknown): Promise<void> {
    const answer = await this.signedFetch(path, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body),
    });
    if (!answer.ok) throw unauthError(answer.status, answer.text());
  }

  /**
   * A new access token for `refreshToken`, or null when the refresh failed
   * otherwise than by refusal; a refused token fails with
   * SessionExpiredError. Concurrent callers share one running refresh.
   */
  refresh(refreshToken: string): Promise<string | null> {
    this.refreshing ??= this.runRefresh(refreshToken).finally(() => {
      this.refreshing = null;
    });
    return this.refreshing;
  }

  private async runRefresh(refreshToken: string): Promise<string | null> {
    let answer: Answer;
    try {
      answer = await this.signedFetch("/api/auth/refresh", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ refresh_token: refreshToken }),
      });
    } catch {
      return null;
    }
    if (answer.status === 401) throw new SessionExpiredError();
    if (!answer.ok) return null;
    let tokens: { access_token?: unknown; refresh_token?: unknown };
    try {
      tokens = answer.json();
    } catch {
      return null;
    }
    if (typeof tokens.access_token !== "string" || tokens.access_token === "") return null;
    const next = typeof tokens.refresh_token === "string" ? tokens.refresh_token : null;
    // Tokens refreshed for a session that has since ended are not stored into the next one.
    this.sessions.storeRefreshed(refreshToken, tokens.access_token, next);
    return tokens.access_token;
  }

  private async sendAuthed(method: string, path: string, body: string | RawBody | undefined, bound?: Bound): Promise<Answer> {
    const session = this.sessions.read();
    if (!session) throw new Error(NOT_AUTHENTICATED);
    const generation = this.sessions.generation;
    if (bound !== undefined && bound !== generation) throw new SessionChangedError();
    const send = (token: string) => {
      const headers: Record<string, string> = { Authorization: `Bearer ${token}` };
      let payload: BodyInit | undefined;
      if (typeof body === "string") {
        headers["Content-Type"] = "application/json";
        payload = body;
      } else if (body) {
        headers["Content-Type"] = body.contentType;
        payload = body.bytes as BodyInit;
      }
      return this.signedFetch(path, { method, headers, body: payload });
    };
    const first = await send(session.accessToken);
    if (first.status !== 401) return first;
    const token = await this.refresh(session.refreshToken);
    if (!token) return first;
    // The retry goes out only for the session the request began in.
    if (this.sessions.generation !== generation) throw new SessionChangedError();
    return send(token);
  }

  private result<T>(answer: Answer): T {
    if (!answer.ok) throw answerError(answer.status, answer.text());
    if (answer.status === 204) return undefined as T;
    const text = answer.text();
    if (text.trim() === "") return undefined as T;
    return JSON.parse(text) as T;
  }
}

/** The generic failure of an answer, for calls that keep nothing of it. */
export function genericError(answer: Answer): Error {
  return httpError(answer.status, answer.text());
}
