// The server's proof that an answer was made for this very request: each
// request carries a fresh nonce, and the server signs with its Ed25519 key
// the label, that nonce, the status and the SHA-256 digest of the body.
// Checked only on the product's own web origins; a development server on
// any other origin is talked to without it.

import { SITE_DOMAIN } from "../config";
import { ServerVerificationError } from "./errors";

export const NONCE_HEADER = "x-qiro-nonce";
export const SIGNATURE_HEADER = "x-qiro-signature";
export const SIGNATURE_LABEL = "qiro-api-sig-v1";
export const NO_ED25519 = "qiro: this browser lacks WebCrypto Ed25519 — signed-response verification is off";

export const MISSING_SIGNATURE = "response is missing the server signature";
export const NOT_BASE64 = "response signature is not base64";
export const DOES_NOT_VERIFY = "response signature does not verify";

/** Statuses a proxy in front of the server may answer unsigned. */
const UNSIGNED_STATUSES = new Set([429, 502, 503, 504]);

const env = import.meta.env as Record<string, string | undefined>;

/** The product's web origins (a build setting, comma-separated, else the hosted service's three). */
export const WEB_ORIGINS: readonly string[] = (
  env.VITE_QIRO_WEB_ORIGINS ?? `https://app.${SITE_DOMAIN},https://api.${SITE_DOMAIN},https://sync.${SITE_DOMAIN}`
)
  .split(",")
  .map((origin) => origin.trim().toLowerCase())
  .filter((origin) => origin.startsWith("https://"));

/** The server's verifying key, standard base64 of 32 bytes (a build setting, else the hosted service's). */
export const SIGNING_KEY_B64: string = env.VITE_QIRO_API_SIGNING_KEY ?? "QEXr5G4MW8yAY7WAfM1N7qVB/owiLNebNoeGlokgJRc=";

const STANDARD_BASE64 = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/;

/** Strict standard base64 with its padding, else null. */
export function decodeBase64(text: string): Uint8Array | null {
  if (!STANDARD_BASE64.test(text)) return null;
  try {
    return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  } catch {
    return null;
  }
}

function base64Url(bytes: Uint8Array): string {
  return btoa(String.fromCharCode(...bytes)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

/** What a request needs to be checked: the nonce it carries, and the check of its answer. */
export interface Signing {
  nonce: string;
  check(status: number, body: Uint8Array, signature: string | null): Promise<void>;
}

/** Makes a Signing for each request while verification is on; null when it is off. */
export type Signer = () => Promise<Signing | null>;

/** The message the server signs: label, nonce and three-digit status, each ended by a newline, then the raw body digest. */
export async function signedMessage(subtle: SubtleCrypto, nonce: string, status: number, body: Uint8Array): Promise<Uint8Array> {
  const head = new TextEncoder().encode(`${SIGNATURE_LABEL}\n${nonce}\n${String(status).padStart(3, "0")}\n`);
  const digest = new Uint8Array(await subtle.digest("SHA-256", body as BufferSource));
  const message = new Uint8Array(head.length + digest.length);
  message.set(head);
  message.set(digest, head.length);
  return message;
}

/** Checks one answer against `key`; fails with ServerVerificationError and its reason. */
export async function checkAnswer(
  subtle: SubtleCrypto,
  key: CryptoKey,
  nonce: string,
  status: number,
  body: Uint8Array,
  signature: string | null,
): Promise<void> {
  if (signature === null) {
    if (UNSIGNED_STATUSES.has(status)) return;
    throw new ServerVerificationError(MISSING_SIGNATURE);
  }
  const bytes = decodeBase64(signature.trim());
  if (!bytes) throw new ServerVerificationError(NOT_BASE64);
  let valid = false;
  try {
    const message = await signedMessage(subtle, nonce, status, body);
    valid = await subtle.verify({ name: "Ed25519" }, key, bytes as BufferSource, message as BufferSource);
  } catch {
    valid = false;
  }
  if (!valid) throw new ServerVerificationError(DOES_NOT_VERIFY);
}

export interface SignerSettings {
  origin: string;
  origins: readonly string[];
  keyB64: string;
  crypto: Crypto;
  warn(text: string): void;
}

/**
 * The page's signer: on for the product's origins once the key is imported
 * (imported once; a browser that cannot import it warns and stays off).
 */
export function makeSigner(settings: SignerSettings): Signer {
  if (!settings.origins.includes(settings.origin.toLowerCase())) return async () => null;
  const subtle = settings.crypto.subtle;
  let key: Promise<CryptoKey | null> | null = null;
  const importKey = (): Promise<CryptoKey | null> =>
    (key ??= (async () => {
      try {
        const raw = decodeBase64(settings.keyB64);
        if (!raw || raw.length !== 32) throw new Error("the verifying key is not 32 bytes of base64");
        return await subtle.importKey("raw", raw as BufferSource, { name: "Ed25519" }, false, ["verify"]);
      } catch {
        settings.warn(NO_ED25519);
        return null;
      }
    })());
  return async () => {
    const verifying = await importKey();
    if (!verifying) return null;
    const nonce = base64Url(settings.crypto.getRandomValues(new Uint8Array(16)));
    return {
      nonce,
      check: (status, body, signature) => checkAnswer(subtle, verifying, nonce, status, body, signature),
    };
  };
}

/** The signer of this page, from the build settings. */
export function pageSigner(): Signer {
  if (typeof location === "undefined" || typeof crypto === "undefined" || !crypto.subtle) return async () => null;
  return makeSigner({
    origin: location.origin,
    origins: WEB_ORIGINS,
    keyB64: SIGNING_KEY_B64,
    crypto,
    warn: (text) => console.warn(text),
  });
}
