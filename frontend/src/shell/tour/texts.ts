// The tour's and the tips' texts, storage keys and timings.

export const TOUR_STATE_PREFIX = "qiro_tour:";
export const TIP_SHOWN_PREFIX = "qiro.tipShownThisLaunch.";

export const TIP_INTERVAL_MS = 30_000;
export const MODULE_SETTLE_MS = 45_000;
export const AFTER_TOUR_MS = 600_000;
export const AFTER_TIP_MS = 4 * 3600_000;
export const ANCHOR_WAIT_MS = 2_000;
export const SPOTLIGHT_PAD = 6;
export const CARD_GAP = 12;
export const CARD_MARGIN = 8;

const DAY = 86_400_000;
export const SECOND_SHOW_AFTER_MS = 3 * DAY;
export const THIRD_SHOW_AFTER_MS = 10 * DAY;
export const MAX_SHOWS = 3;

export const DOCS_KEYBOARD = "keyboard";
export const DOCS_VAULTS = "vaults";

export const TEXT = {
  learnMore: "Learn more",
  skip: "Skip tour",
  back: "Back",
  next: "Next",
  done: "Done",
  gotIt: "Got it",
  dismissTip: "Dismiss tip",
  tourLabel: "Guided tour",
  tipLabel: "Tip",
  section: "Tips & tour",
  legend: "Learning tips",
  auto: "Auto",
  autoHint: "Occasional tips as you explore — the default.",
  off: "Off",
  offHint: "No tips.",
  take: "Take the guided tour",
} as const;
