// The email module's storage key and every text it shows, in one place.

/** The uuid of the pane's current folder (the second pane's key ends in "~2"). */
export const ACTIVE_FOLDER_KEY = "qiro_email_active_folder";

/** The navigation intent that opens a local message in its folder. */
export const OPEN_MESSAGE_INTENT = "email:open-message";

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

export const MAIL_TEXT = {
  unknownSender: "(unknown sender)",
  noSubject: "(no subject)",
  star: "Star",
  unstar: "Unstar",
  archive: "Archive",
  delete: "Delete",
  attachment: "Has attachments",
  loading: "Loading…",
  loadMore: "Load more",
  noMessagesOffline: "No messages in this folder.",
  noMessagesOnline: "No messages.",
  providerError: "Couldn't reach the provider: ",
  local: " local",
  onServer: " on server",
  moveTo: "Move to",
  online: "online",
  noOtherFolders: "No other folders",
  selectMessage: "Select a message to read it.",
  noLongerAvailable: "This message is no longer available.",
  bodyFailed: "The message body couldn't be downloaded.",
  bodyPending: "Body not downloaded yet — it will appear after the next server sync.",
  messageBody: "Message body",
  loadImages: "Load images",
  backToList: "Back to list",
  reply: "Reply",
  replyAll: "Reply all",
  forward: "Forward",
  to: "To: ",
  cc: "Cc: ",
  download: "Download ",
  onlineAttachment: "Attachments on online-only messages download after the message is moved to an offline folder",
  loadFailed: "Couldn't load the message: ",
  noDrafts: "No drafts.",
  noRecipients: "No recipients",
  deleteDraft: "Delete draft",
  editDraft: "Edit draft",
  newMessage: "New message",
  replyHeading: "Reply",
  closeCompose: "Close compose",
  send: "Send",
  discard: "Discard",
  discardQuestion: "Discard this draft?",
  saving: "Saving…",
  bodyPlaceholder: "Write your message…",
  toPlaceholder: "ann@example.com, bob@example.com",
  fieldTo: "To",
  fieldCc: "Cc",
  fieldBcc: "Bcc",
  fieldSubject: "Subject",
  fieldBody: "Message",
} as const;

export const movesOnlineOnlyQuestion = (name: string) =>
  `"${name}" is online-only — this will remove the local copy once moved. Continue?`;
