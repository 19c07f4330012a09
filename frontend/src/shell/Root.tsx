import { Route, Routes } from "react-router";
import { AppRoutes } from "./AppRoutes";
import { ConsentBanner, PageViews } from "./AnalyticsLayer";
import { AuthGate } from "./auth/AuthGate";
import { AuthRoute } from "./auth/AuthRoute";
import { ForgotPassword } from "./auth/ForgotPassword";
import { ResetPassword } from "./auth/ResetPassword";
import { VerifyEmail } from "./auth/VerifyEmail";
import { DownloadPage } from "../download/DownloadPage";
import { PageReloadedNotice } from "./boot/pageStopped";
import { ThemeBackdrop } from "./ThemeBackdrop";

/** The page's root inside the router and the error screen. */
export function Root() {
  return (
    <>
      <ThemeBackdrop />
      <PageViews />
      <Routes>
        <Route path="/download" element={<DownloadPage />} />
        <Route path="/login" element={<AuthRoute mode="login" />} />
        <Route path="/register" element={<AuthRoute mode="register" />} />
        <Route path="/forgot-password" element={<ForgotPassword />} />
        <Route path="/reset-password" element={<ResetPassword />} />
        <Route path="/verify-email" element={<VerifyEmail />} />
        <Route
          path="/*"
          element={
            <AuthGate>
              <AppRoutes />
            </AuthGate>
          }
        />
      </Routes>
      <ConsentBanner />
      <PageReloadedNotice />
    </>
  );
}
