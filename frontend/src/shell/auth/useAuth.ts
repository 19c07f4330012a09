import { createContext, useContext } from "react";

export interface AuthContextValue {
  email: string;
  signOut: () => Promise<void>;
}

export const AuthContext = createContext<AuthContextValue | null>(null);

/** The signed-in account: its e-mail and sign-out. Only inside the signed-in frame. */
export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error("useAuth must be used within an authenticated AuthGate");
  return value;
}
