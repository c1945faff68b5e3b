// What the browser checks and benchmarks share: the built page served on
// 127.0.0.1 at a port chosen free at run time, Debian's Chromium headless
// with a fresh profile, and the canvas read back as palette-free RGB.
"use strict";

const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");
const puppeteer = require("puppeteer-core");

const root = path.resolve(__dirname, "../..");
const pagePath = process.env.BRIXEL_PAGE || path.join(root, "build/web/brixel-ai.html");
const sitePath = path.join(path.dirname(pagePath), "site");
const chromiumPath = process.env.CHROMIUM || "/usr/bin/chromium";

// Serves the page alone, as any static web server would, and an empty page
// beside it, for stand-ins of other pages of the same site.
async function servePage() {
  const server = http.createServer((req, res) => {
    if (req.url === "/blank.html") {
      res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      res.end("<!doctype html><title>Blank</title>");
      return;
    }
    if (req.url !== "/" && req.url !== "/brixel-ai.html") {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    fs.createReadStream(pagePath).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    url: `${origin}/brixel-ai.html`,
    blank: `${origin}/blank.html`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

const ContentTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".json": "application/json",
};

// Serves the files of a folder, as any static web server would (a folder's
// address gives its index.html), until stopped; stopping also drops every
// open connection, as a server gone is. While `offline` is set, every
// request fails as with no network.
async function serveFolder(folder) {
  const served = { offline: false };
  const server = http.createServer((req, res) => {
    if (served.offline) {
      req.socket.destroy();
      return;
    }
    let name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "");
    if (name === "" || name.endsWith("/")) {
      name += "index.html";
    }
    const file = path.join(folder, name);
    if (!file.startsWith(folder + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404, { "Content-Type": "text/html" }).end("<!doctype html><title>Not found</title>");
      return;
    }
    res.writeHead(200, { "Content-Type": ContentTypes[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  served.url = `http://127.0.0.1:${server.address().port}/`;
  served.close = () =>
    new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    });
  return served;
}

// extraArgs: more of Chromium's switches.
async function launchChromium(profile, extraArgs = []) {
  const args = [
    ...extraArgs,
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid?.() === 0) {
    args.push("--no-sandbox");
  }
  return puppeteer.launch({ executablePath: chromiumPath, headless: true, args, defaultViewport: null });
}

function scratchFolder(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `brixel-web-${name}-`));
}

// A fresh Chromium profile and a page at 640 x 480 or the given size.
async function openBrowser(name, extraArgs = []) {
  const folder = scratchFolder(name);
  const profile = path.join(folder, "profile");
  const downloads = path.join(folder, "downloads");
  fs.mkdirSync(downloads);
  const browser = await launchChromium(profile, extraArgs);
  return {
    browser,
    folder,
    downloads,
    async close() {
      await this.browser.close();
      fs.rmSync(folder, { recursive: true, force: true });
    },
  };
}

async function newPage(browser, width = 800, height = 600) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  return page;
}

// A canvas's pixels (the picture's, unless id names another) as RGB bytes,
// all of them: { width, height, rgb }.
async function canvasPixels(page, id = "screen") {
  const [width, height, base64] = await page.evaluate((id) => {
    const canvas = document.getElementById(id);
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Uint8Array(canvas.width * canvas.height * 3);
    for (let i = 0, j = 0; i < data.length; i += 4) {
      rgb[j++] = data[i];
      rgb[j++] = data[i + 1];
      rgb[j++] = data[i + 2];
    }
    let text = "";
    for (let i = 0; i < rgb.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    }
    return [canvas.width, canvas.height, btoa(text)];
  }, id);
  return { width, height, rgb: Buffer.from(base64, "base64") };
}

// The game's 640 x 480 picture as RGB bytes, read off a canvas that shows
// it at a whole multiple.
async function canvasRgb(page) {
  const shown = await canvasPixels(page);
  const m = shown.width / 640;
  if (!Number.isInteger(m) || shown.height !== 480 * m) {
    throw new Error(`the canvas is ${shown.width} x ${shown.height}, not a whole multiple of 640 x 480`);
  }
  if (m === 1) {
    return shown.rgb;
  }
  const rgb = Buffer.alloc(640 * 480 * 3);
  for (let y = 0; y < 480; y++) {
    for (let x = 0; x < 640; x++) {
      shown.rgb.copy(rgb, (y * 640 + x) * 3, (y * m * shown.width + x * m) * 3, (y * m * shown.width + x * m) * 3 + 3);
    }
  }
  return rgb;
}

// Reads the PNGs the headless twin writes: 8-bit RGB, no filter.
function readPng(file) {
  const data = fs.readFileSync(file);
  let offset = 8;
  let width = 0;
  let height = 0;
  const idat = [];
  while (offset < data.length) {
    const length = data.readUInt32BE(offset);
    const type = data.toString("latin1", offset + 4, offset + 8);
    const body = data.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 2) {
        throw new Error(`${file}: not 8-bit RGB`);
      }
    } else if (type === "IDAT") {
      idat.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    const row = y * (width * 3 + 1);
    if (raw[row] !== 0) {
      throw new Error(`${file}: filtered rows are not expected`);
    }
    raw.copy(rgb, y * width * 3, row + 1, row + 1 + width * 3);
  }
  return { width, height, rgb };
}

// Pixels that differ between two RGB pictures of width x height (640 x 480
// unless given), outside the rectangle skip ({x0, y0, x1, y1}, inclusive)
// if given.
function countDifferences(a, b, skip, width = 640, height = 480) {
  let n = 0;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (skip && x >= skip.x0 && x <= skip.x1 && y >= skip.y0 && y <= skip.y1) {
        continue;
      }
      const i = (y * width + x) * 3;
      if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) {
        n++;
      }
    }
  }
  return n;
}

// Waits until check() gives a truthy value, polling every 50 ms.
async function waitFor(what, check, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) {
      return value;
    }
    if (Date.now() > end) {
      throw new Error(`timed out waiting for ${what}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

module.exports = {
  root,
  pagePath,
  sitePath,
  servePage,
  serveFolder,
  openBrowser,
  newPage,
  launchChromium,
  scratchFolder,
  canvasPixels,
  canvasRgb,
  readPng,
  countDifferences,
  waitFor,
};
