// The boot of the page, in order. The module-preload fallback (step 1) is the
// build's own polyfill, placed ahead of this module by the bundler.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { HashRouter } from "react-router";
import "./styles/main.css";
import { pageStoppedMark } from "./client/bridge";
import { startErrorReporting } from "./client/report";
import { startAnalytics } from "./shell/analytics";
import { migrateStorageKeys } from "./shell/boot/migrateStorageKeys";
import { PageStoppedAgain } from "./shell/boot/pageStopped";
import { redirectPlainPath } from "./shell/boot/plainPathToHash";
import { startViewportPan } from "./shell/boot/viewportPan";
import { ErrorScreen } from "./shell/ErrorScreen";
import { Root } from "./shell/Root";
import { startTheme } from "./shell/theme/theme";

migrateStorageKeys();
startErrorReporting();
startAnalytics();
redirectPlainPath();
startTheme();
startViewportPan();

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <HashRouter>
        <ErrorScreen>{pageStoppedMark() === "again" ? <PageStoppedAgain /> : <Root />}</ErrorScreen>
      </HashRouter>
    </StrictMode>,
  );
}
