// Draws the download page's store badges into public/badges/: plain
// placeholders of our own (a rounded plate, a simple mark, two lines of
// text), one for light and one for dark pages, and Google Play's as one PNG
// with a transparent margin, which the page draws taller. Run by hand when
// the badges change: `node scripts/make-badges.mjs`; the files are committed.
import { writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const out = (name) => fileURLToPath(new URL(`../public/badges/${name}`, import.meta.url));

const MARKS = {
  // a shopping bag
  microsoft: `<path d="M11 15 H31 L29.5 31 H12.5 Z"/><path d="M16.5 15 V13 a4.5 4.5 0 0 1 9 0 V15" fill="none" stroke-width="2"/>`,
  // a phone
  appstore: `<rect x="14" y="9" width="14" height="22" rx="3" fill="none" stroke-width="2.2"/><circle cx="21" cy="27" r="1.4"/>`,
  // a play arrow
  play: `<path d="M14 10 L30 20 L14 30 Z"/>`,
};

function badge({ width, small, big, mark, plate, ink, edge }) {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="40" viewBox="0 0 ${width} 40">
  <rect x="0.5" y="0.5" width="${width - 1}" height="39" rx="7" fill="${plate}" stroke="${edge}"/>
  <g fill="${ink}" stroke="${ink}" stroke-width="0">${MARKS[mark]}</g>
  <text x="40" y="16" fill="${ink}" font-family="Helvetica, Arial, sans-serif" font-size="8.5" letter-spacing="0.2">${small}</text>
  <text x="40" y="31" fill="${ink}" font-family="Helvetica, Arial, sans-serif" font-size="15" font-weight="600">${big}</text>
</svg>
`;
}

const onLight = { plate: "#111111", ink: "#ffffff", edge: "#111111" };
const onDark = { plate: "#ffffff", ink: "#111111", edge: "#d4d4d4" };
const microsoft = { width: 132, small: "Get it from", big: "Microsoft", mark: "microsoft" };
const appStore = { width: 128, small: "Download on the", big: "App Store", mark: "appstore" };

writeFileSync(out("microsoft-store-on-light.svg"), badge({ ...microsoft, ...onLight }));
writeFileSync(out("microsoft-store-on-dark.svg"), badge({ ...microsoft, ...onDark }));
writeFileSync(out("app-store-on-light.svg"), badge({ ...appStore, ...onLight }));
writeFileSync(out("app-store-on-dark.svg"), badge({ ...appStore, ...onDark }));

// Google Play: one plate for both appearances, with a grey edge that reads on
// either, inside a transparent margin; drawn at twice its size.
const play = badge({ width: 148, small: "GET IT ON", big: "Google Play", mark: "play", plate: "#111111", ink: "#ffffff", edge: "#8a8a8a" });
const browser = await chromium.launch({ executablePath: process.env.QIRO_CHROMIUM ?? "/usr/bin/chromium", args: ["--no-sandbox"] });
const page = await browser.newPage({ viewport: { width: 172, height: 58 }, deviceScaleFactor: 2 });
await page.setContent(
  `<html><body style="margin:0;background:transparent"><div style="padding:9px 12px">${play}</div></body></html>`,
);
writeFileSync(out("google-play.png"), await page.screenshot({ omitBackground: true }));
await browser.close();
