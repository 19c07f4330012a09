// The real road for browser tests: the built interface on the real native
// commands, a fresh database and the stand-in server (the programs: road.ts).
//
//   describe("…", { timeout: ROAD_TIMEOUT }, () => {
//     const road = realRoad();                 // at the top of the describe
//     it("…", async () => {
//       const a = await road.device();         // a bridge on a fresh data folder
//       await a.signUp();                      // a new account, signed in
//       const page = await a.open("/#/todo");  // the page in chromium, 1280×800
//       await a.invoke("add_task_list", { name: "Groceries", kind: "list" });
//     });
//   });
//
// realRoad() starts one stand-in server and one chromium for its describe
// (or file); every device (qiro-test-bridge process, temporary folder,
// browser contexts) made in a test is stopped after that test, also when it
// failed, and the server and the browser after the last test.
import type { Browser } from "playwright-core";
import { afterAll, afterEach, beforeAll } from "vitest";
import { launchChromium } from "./browser";
import { newEmail, startDevice, startStandIn, type Device, type DeviceOptions, type StandInOptions, type StandInServer } from "./road";

export { NARROW, POLL_MS, ROAD_TIMEOUT, SYNC_INTERVAL_MS, WIDE, type DialogAnswer, type Device, type StandInServer } from "./road";

export interface Road {
  server: StandInServer;
  browser: Browser;
  /** A new device on the server; stopped after the test. */
  device(options?: DeviceOptions): Promise<Device>;
  /** A fresh address for an account of this run. */
  newEmail(name?: string): string;
}

/** Starts the stand-in server and browser, and stops every device after each test. */
export function realRoad(options: StandInOptions = {}): Road {
  let server: StandInServer | undefined;
  let browser: Browser | undefined;
  const devices: Device[] = [];
  const running = <T>(value: T | undefined, what: string): T => {
    if (value === undefined) throw new Error(`the ${what} is not running (call realRoad() inside the describe)`);
    return value;
  };

  beforeAll(async () => {
    [server, browser] = await Promise.all([startStandIn(options), launchChromium()]);
  });
  afterEach(async () => {
    await Promise.all(devices.splice(0).map((d) => d.stop()));
  });
  afterAll(async () => {
    await Promise.all(devices.splice(0).map((d) => d.stop()));
    await browser?.close();
    await server?.stop();
  });

  return {
    get server() {
      return running(server, "stand-in server");
    },
    get browser() {
      return running(browser, "browser");
    },
    async device(deviceOptions = {}) {
      const made = await startDevice(running(browser, "browser"), running(server, "stand-in server"), deviceOptions);
      devices.push(made);
      return made;
    },
    newEmail,
  };
}
