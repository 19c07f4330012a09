import { useEffect } from "react";
import { useNavigate } from "react-router";
import { getClient } from "../../client/getClient";
import { Loading } from "../auth/AuthCard";
import { chooseStartModule, storedActiveModule } from "./startModule";

/** The index route: opens the module named on the command line, else the last one, else todo. */
export function StartRedirect() {
  const navigate = useNavigate();
  useEffect(() => {
    let shown = true;
    getClient()
      .initialModule()
      .catch(() => null)
      .then((fromCommandLine) => {
        if (shown) navigate(`/${chooseStartModule(fromCommandLine, storedActiveModule())}`, { replace: true });
      });
    return () => {
      shown = false;
    };
  }, [navigate]);
  return <Loading />;
}
