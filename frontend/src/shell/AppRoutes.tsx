import { Navigate, Route, Routes } from "react-router";
import { useAuth } from "./auth/useAuth";

/** Stands in for the application shell: the account and a way out. */
function SignedInPlaceholder() {
  const { email, signOut } = useAuth();
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 text-sm">
      <p>{email}</p>
      <button type="button" className="rounded-md border px-3 py-1.5 hover:bg-accent" onClick={() => void signOut()}>
        Sign out
      </button>
    </div>
  );
}

/** The routes inside the signed-in frame. */
export function AppRoutes() {
  return (
    <Routes>
      <Route index element={<SignedInPlaceholder />} />
      <Route path="/todo" element={<SignedInPlaceholder />} />
      <Route path="/admin" element={<SignedInPlaceholder />} />
      <Route path="*" element={<Navigate to="/todo" replace />} />
    </Routes>
  );
}
