import { createContext, useContext } from "react";
import type { CalyraClient } from "../../client/client";
import type { PageMode } from "../texts";

/** What the widget blocks of a page read and write through. */
export interface WidgetHost {
  client: CalyraClient | null;
  pageUuid: string;
  /** the page mode the widgets show themselves in; edit when not given */
  mode?: PageMode;
}

export const WidgetHostContext = createContext<WidgetHost>({ client: null, pageUuid: "" });

export const useWidgetHost = (): WidgetHost => useContext(WidgetHostContext);
