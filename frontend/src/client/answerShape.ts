// Checks of a command's answer shape for live queries: an answer of the wrong
// shape (a stand-in shell's null, say) counts as a failed read, so the screen
// keeps what it showed instead of breaking on it.

/** The answer when it is a list; throws otherwise. */
export function asList<T>(answer: T[]): T[] {
  if (!Array.isArray(answer)) throw new Error("not a list");
  return answer;
}

/** The answer when it is an object; throws otherwise. */
export function asMap<T extends object>(answer: T): T {
  if (answer === null || typeof answer !== "object") throw new Error("not a map");
  return answer;
}
