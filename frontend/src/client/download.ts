// Downloads started by the page itself (the browser's way of saving a file).

/** Saves text or bytes as a file named `name`; the object address is released 10 s later. */
export function downloadBlob(name: string, data: string | Uint8Array, mime: string): void {
  const blob = new Blob([data as BlobPart], { type: mime });
  const url = URL.createObjectURL(blob);
  clickDownloadLink(url, name);
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

/** Follows a download link to `url`. */
export function downloadUrl(url: string, name = ""): void {
  clickDownloadLink(url, name);
}

function clickDownloadLink(href: string, name: string): void {
  const link = document.createElement("a");
  link.href = href;
  link.download = name;
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
}
