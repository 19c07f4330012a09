/** The analytics reason of a failed sign-in or registration: the first match on the lower-cased text. */
export function failureReason(text: string): string {
  const t = text.toLowerCase();
  if (t.includes("already registered")) return "email_taken";
  if (t.includes("invalid email")) return "invalid_email";
  if (t.includes("at least 8 characters")) return "weak_password";
  if (t.includes("invalid credentials")) return "invalid_credentials";
  if (t.includes("fetch") || t.includes("network") || t.includes("load failed")) return "network";
  return "other";
}
