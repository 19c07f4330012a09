/** The new name to send for an inline rename, or null when it is blank or unchanged. */
export function renamedTo(original: string, text: string): string | null {
  const name = text.trim();
  return name === "" || name === original ? null : name;
}
