import { createContext, useContext } from "react";
import type { CalyraClient } from "../../client/client";

/** What the widget blocks of a page read and write through. */
export interface WidgetHost {
  client: CalyraClient | null;
  pageUuid: string;
}

export const WidgetHostContext = createContext<WidgetHost>({ client: null, pageUuid: "" });

export const useWidgetHost = (): WidgetHost => useContext(WidgetHostContext);
