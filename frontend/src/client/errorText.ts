/**
 * The text a screen shows for a failure: an error object's message, else the
 * rejection value itself (native commands reject with plain strings).
 */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  return String(error);
}
