// Draws the product mark (a ring with a short tail on a dark rounded square)
// into the fixed icon files under public/. Run by hand when the mark changes;
// the PNG files are committed so the build needs no image tools.
import { deflateSync } from "node:zlib";
import { writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const out = (name) => fileURLToPath(new URL(`../public/${name}`, import.meta.url));

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}
function png(size, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8; // bit depth
  header[9] = 6; // RGBA
  const rows = Buffer.alloc((size * 4 + 1) * size);
  for (let y = 0; y < size; y++) {
    rows[y * (size * 4 + 1)] = 0;
    rgba.copy(rows, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows, { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// Signed distances in units of the icon's side (0..1).
const roundedSquare = (x, y, half, r) => {
  const qx = Math.abs(x - 0.5) - half + r;
  const qy = Math.abs(y - 0.5) - half + r;
  return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - r;
};
const ring = (x, y, scale) => Math.abs(Math.hypot(x - 0.5, y - 0.47) - 0.2 * scale) - 0.055 * scale;
const tail = (x, y, scale) => {
  // a short stroke from inside the ring's lower right towards the corner
  const ax = 0.5 + 0.1 * scale, ay = 0.47 + 0.12 * scale;
  const bx = 0.5 + 0.24 * scale, by = 0.47 + 0.27 * scale;
  const t = Math.max(0, Math.min(1, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)));
  return Math.hypot(x - (ax + t * (bx - ax)), y - (ay + t * (by - ay))) - 0.05 * scale;
};
const cover = (d, px) => Math.max(0, Math.min(1, 0.5 - d / px));

function draw(size, { fullBleed }) {
  const img = Buffer.alloc(size * size * 4);
  const px = 1 / size;
  const scale = fullBleed ? 0.72 : 1;
  for (let j = 0; j < size; j++) {
    for (let i = 0; i < size; i++) {
      const x = (i + 0.5) / size, y = (j + 0.5) / size;
      const bg = fullBleed ? 1 : cover(roundedSquare(x, y, 0.47, 0.2), px);
      const mark = cover(Math.min(ring(x, y, scale), tail(x, y, scale)), px);
      const shade = 23 + (250 - 23) * mark; // #171717 under a near-white mark
      const o = (j * size + i) * 4;
      img[o] = img[o + 1] = img[o + 2] = Math.round(shade);
      img[o + 3] = Math.round(255 * Math.max(bg, 0));
    }
  }
  return png(size, img);
}

const files = [
  ["favicon.png", 64, false],
  ["apple-touch-icon.png", 180, true],
  ["icon-192.png", 192, false],
  ["icon-512.png", 512, false],
  ["icon-512-maskable.png", 512, true],
];
for (const [name, size, fullBleed] of files) writeFileSync(out(name), draw(size, { fullBleed }));
