// The email module's storage key and every text it shows, in one place.

/** The uuid of the pane's current folder (the second pane's key ends in "~2"). */
export const ACTIVE_FOLDER_KEY = "qiro_email_active_folder";

/** How long a banner stays. */
export const BANNER_MS = 6000;

export const TEXT = {
  compose: "Compose",
  settings: "Settings",
  noMailbox: "No mailbox connected yet.",
  needsReconnecting: "Needs reconnecting — see Settings",
  storedOffline: "Stored offline",
  emptyAccounts: "Connect your Gmail or Outlook mailbox to read mail in Qirō.",
  openSettings: "Open email settings",
  noFolders: "Folders appear after the first server sync of your mailbox.",

  bannerDenied: "Connection cancelled — consent was denied.",
  bannerFailed: "Connecting the mailbox failed. Please try again.",
  bannerConnected: "Mailbox connected — syncing your folders…",
  connectFailed: "Couldn't start the connect flow: ",

  backToMail: "Back to mail",
  settingsHeading: "Email settings",
  connectSection: "Connect an account",
  checkingServer: "Checking server configuration…",
  notConfigured: "Mail is not configured on this server.",
  connect: "Connect ",
  connected: "Connected",
  needsAttention: "Needs attention",
  reconnect: "Reconnect",
  disconnect: "Disconnect",
  noProviderFolders: "Folders appear after the first provider sync.",
  columnFolder: "Folder",
  columnKind: "Kind",
  columnMessages: "Messages",
  columnOffline: "Offline",
  columnKeep: "Keep",
  keepPlaceholder: "1000",
  keepTooltip: "How many recent messages to keep offline — blank = 1000, 0 = everything",
  onlineOnlyDash: "—",
} as const;

export const disconnectQuestion = (address: string) =>
  `Disconnect ${address}? Its folders and locally stored mail are removed from all devices; nothing changes in the provider mailbox.`;

export const onlineOnlyQuestion = (name: string) =>
  `Make "${name}" online-only? This removes its locally stored copies on all devices; the mail stays in your provider mailbox.`;

export const keepOfflineLabel = (name: string) => `Keep ${name} offline`;
