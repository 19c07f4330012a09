// Debian's chromium driven through playwright-core, with the flags that keep
// it from reaching anything beyond the loopback server.
import { chromium, type Browser } from "playwright-core";

export const CHROMIUM_FLAGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

/**
 * The ceiling for chromium to start and for a page to load: a loaded
 * two-core machine running sanitizer-built bridges beside it is slow, and a
 * slow start is not a failure (Playwright's own default is 30 s).
 */
export const READY_MS = 180_000;

/** Every context of `browser` waits for its pages' loads up to READY_MS. */
export function patientContexts(browser: Browser): Browser {
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options) => {
    const context = await newContext(options);
    context.setDefaultNavigationTimeout(READY_MS);
    return context;
  };
  return browser;
}

export async function launchChromium(args: string[] = CHROMIUM_FLAGS): Promise<Browser> {
  const browser = await chromium.launch({
    executablePath: process.env.QIRO_CHROMIUM ?? "/usr/bin/chromium",
    args,
    headless: true,
    timeout: READY_MS,
  });
  return patientContexts(browser);
}
