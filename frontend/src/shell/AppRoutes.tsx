import { useMemo } from "react";
import { Navigate, Route, Routes } from "react-router";
import { AdminRoute } from "../admin/AdminRoute";
import { getClient } from "../client/getClient";
import { useFeatureFlags } from "../client/useFeatureFlags";
import { PaneView } from "./app/PaneView";
import { DEFAULT_MODULE, moduleById, visibleModules } from "./kit/modules";
import { ShellLayout } from "./app/ShellLayout";
import { StartRedirect } from "./app/StartRedirect";
import { useAuth } from "./auth/useAuth";

/** The routes inside the signed-in frame, all under the shell layout. */
export function AppRoutes() {
  const { email } = useAuth();
  const flags = useFeatureFlags(getClient(), email);
  const visible = useMemo(() => visibleModules(flags), [flags]);
  return (
    <Routes>
      <Route element={<ShellLayout visible={visible} />}>
        <Route index element={<StartRedirect />} />
        {/* case-sensitive, as a path belongs to a module only when it begins with
            the module's path as written; any other spelling goes to todo */}
        {visible.map((m) => (
          <Route key={m.id} path={`${m.path}/*`} caseSensitive element={<PaneView />} />
        ))}
        <Route path="/admin" element={<AdminRoute />} />
        <Route path="*" element={<Navigate to={moduleById(DEFAULT_MODULE)!.path} replace />} />
      </Route>
    </Routes>
  );
}
