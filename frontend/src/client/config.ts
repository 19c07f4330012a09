// Addresses the interface links to. The host names and store identifiers
// are the operator's values; these are placeholders until they are set.
// The paths after them are fixed.

export const APP_VERSION = "1.0.10";

/** The product's web site, without a trailing "/". */
export const SITE_URL = "https://qiro.example";
/** The site's domain, as the sign-in footer shows it. */
export const SITE_DOMAIN = new URL(SITE_URL).host;

/** The hosted service's server, the only one the web-store build of the browser extension talks to. */
export const HOSTED_SERVER_HOST = `api.${SITE_DOMAIN}`;

/** The hosted web edition's download page, which the desktop program links to. */
export const DOWNLOAD_PAGE_URL = `https://app.${SITE_DOMAIN}/#/download`;

export const DOCS_ROOT = `${SITE_URL}/docs/`;
export const TERMS_URL = `${SITE_URL}/terms/`;
export const PRIVACY_URL = `${SITE_URL}/privacy/`;

const MS_STORE_ID = "placeholder-store-id";
const APP_STORE_ID = "0000000000";
const PLAY_PACKAGE_ID = "example.qiro.app";
const EXTENSION_STORE_ID = "placeholder-extension-id";

export const MS_STORE_LISTING = `https://apps.microsoft.com/detail/${MS_STORE_ID}`;
export const APP_STORE_LISTING = `https://apps.apple.com/app/id${APP_STORE_ID}`;
export const PLAY_STORE_LISTING = `https://play.google.com/store/apps/details?id=${PLAY_PACKAGE_ID}`;
export const EXTENSION_STORE_LISTING = `https://chromewebstore.google.com/detail/${EXTENSION_STORE_ID}`;
