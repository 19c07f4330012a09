// The marker that this window has just registered an account, in session
// storage under "qiro.justRegistered" (the e-mail). The guided tour reads it
// once per page and removes it; a new registration drops that earlier read.

import { readSession, removeSession, writeSession } from "../../services/storage";

export const JUST_REGISTERED_KEY = "qiro.justRegistered";

let read: { value: string | null } | null = null;

export function markJustRegistered(email: string): void {
  writeSession(JUST_REGISTERED_KEY, email);
  read = null;
}

/** The e-mail this window just registered, read once per page (then removed). */
export function takeJustRegistered(): string | null {
  if (read === null) {
    read = { value: readSession(JUST_REGISTERED_KEY) };
    removeSession(JUST_REGISTERED_KEY);
  }
  return read.value;
}
