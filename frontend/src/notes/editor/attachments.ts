// Images in notes are stored as attachments of their page; a block keeps
// "attachment://" and the attachment's uuid as its URL and the editor shows
// an object URL made from the stored bytes.
import type { CalyraClient } from "../../client/client";
import { EDITOR_TEXTS } from "./schema";

export const MAX_IMAGE_BYTES = 5 * 1024 * 1024;
const SCHEME = "attachment://";

type AttachmentClient = Pick<CalyraClient, "addNoteAttachment" | "noteAttachmentMeta" | "noteAttachmentData">;

export async function uploadImage(client: AttachmentClient, pageUuid: string, file: File): Promise<string> {
  if (file.size > MAX_IMAGE_BYTES) throw new Error(EDITOR_TEXTS.imageTooLarge);
  const bytes = new Uint8Array(await file.arrayBuffer());
  const uuid = await client.addNoteAttachment(pageUuid, file.type || "application/octet-stream", file.name, bytes);
  return SCHEME + uuid;
}

// shared by every editor until the interface is reloaded: an attachment never changes
const resolved = new Map<string, Promise<string>>();

export function resolveAttachmentUrl(client: AttachmentClient, url: string): Promise<string> {
  if (!url.startsWith(SCHEME)) return Promise.resolve(url);
  const uuid = url.slice(SCHEME.length);
  let pending = resolved.get(uuid);
  if (!pending) {
    pending = Promise.all([client.noteAttachmentMeta(uuid), client.noteAttachmentData(uuid)]).then(([meta, data]) =>
      URL.createObjectURL(new Blob([data as BlobPart], { type: meta.mime })),
    );
    resolved.set(uuid, pending);
  }
  return pending;
}
