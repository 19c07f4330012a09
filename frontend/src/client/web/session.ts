// The signed-in session of the web edition, kept in the browser's local
// storage under "qiro_auth". The user id is not stored: it is read from the
// access token each time.

export const SESSION_KEY = "qiro_auth";

export interface StoredSession {
  accessToken: string;
  refreshToken: string;
  email: string;
}

/** The part of the browser's storage the session needs; tests pass a map. */
export type SessionStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

function isSession(value: unknown): value is StoredSession {
  if (typeof value !== "object" || value === null) return false;
  const record = value as Record<string, unknown>;
  return typeof record.accessToken === "string" && typeof record.refreshToken === "string" && typeof record.email === "string";
}

/**
 * The account an access token names: its second dot-separated part, URL-safe
 * base64 decoded, parsed as JSON, its `sub`. Null when any step fails or no
 * `sub` is there — a token that names nobody must not open anybody's data.
 */
export function userIdOf(accessToken: string): string | null {
  const part = accessToken.split(".")[1];
  if (!part) return null;
  try {
    const standard = part.replace(/-/g, "+").replace(/_/g, "/");
    const padded = standard + "=".repeat((4 - (standard.length % 4)) % 4);
    const binary = atob(padded);
    const text = new TextDecoder().decode(Uint8Array.from(binary, (c) => c.charCodeAt(0)));
    const payload: unknown = JSON.parse(text);
    const sub = typeof payload === "object" && payload !== null ? (payload as Record<string, unknown>).sub : undefined;
    if (typeof sub === "string" && sub !== "") return sub;
    if (typeof sub === "number" && Number.isFinite(sub)) return String(sub);
    return null;
  } catch {
    return null;
  }
}

/**
 * The stored session and its generation: a number that moves on at every
 * sign-in and sign-out, so that work begun for one session can tell that
 * the session it was for is gone. A token refresh keeps the generation.
 */
export class SessionStore {
  private generationNumber = 0;

  constructor(private readonly storage: SessionStorage) {}

  get generation(): number {
    return this.generationNumber;
  }

  read(): StoredSession | null {
    let text: string | null;
    try {
      text = this.storage.getItem(SESSION_KEY);
    } catch {
      return null;
    }
    if (!text) return null;
    try {
      const value: unknown = JSON.parse(text);
      return isSession(value) ? value : null;
    } catch {
      return null;
    }
  }

  /** Stores a new session (a sign-in). */
  save(session: StoredSession): void {
    this.generationNumber++;
    this.storage.setItem(SESSION_KEY, JSON.stringify(session));
  }

  /**
   * Stores refreshed tokens, only while the session they were refreshed for
   * is still the stored one (same refresh token); answers whether it did.
   */
  storeRefreshed(usedRefreshToken: string, accessToken: string, refreshToken: string | null | undefined): boolean {
    const current = this.read();
    if (!current || current.refreshToken !== usedRefreshToken) return false;
    this.storage.setItem(
      SESSION_KEY,
      JSON.stringify({ ...current, accessToken, refreshToken: refreshToken || current.refreshToken }),
    );
    return true;
  }

  /** Removes the session (sign-out, deletion, expiry). */
  remove(): void {
    this.generationNumber++;
    try {
      this.storage.removeItem(SESSION_KEY);
    } catch {
      // nothing stored to remove
    }
  }
}
