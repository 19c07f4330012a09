import { errorText } from "../../client/errorText";
import { WRONG_PASSWORD, WRONG_RECOVERY_CODE, WRONG_SECRET } from "./texts";

export type UnlockMode = "password" | "recovery";

/** What the unlock dialog shows for a failed unlock in the given mode. */
export function unlockErrorText(mode: UnlockMode, error: unknown): string {
  const text = errorText(error);
  if (!text.includes(WRONG_SECRET)) return text;
  return mode === "recovery" ? WRONG_RECOVERY_CODE : WRONG_PASSWORD;
}
