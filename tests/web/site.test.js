// The installable site in headless Chromium, served on 127.0.0.1 from a
// folder of a web server as build/web/site is put there: it installs and
// starts with no network once visited; the service worker answers only for
// the game's own addresses; a visit while a new build is half uploaded
// keeps the build before it whole; a cache that lost its files fills again.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");
const { test } = require("node:test");
const web = require("./browser.js");
const { DemoArea, menuDown, menuOpen, press, shows } = require("./play.js");

const SiteFiles = ["icon-192.png", "icon-512.png", "icon-maskable-512.png", "index.html", "manifest.webmanifest"];

// Width and height of a PNG, from its header.
function pngSize(bytes) {
  assert.equal(bytes.toString("latin1", 1, 4), "PNG");
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

test("the site installs: a manifest with the game's icons, and after one visit it starts with no network", async () => {
  const page = fs.readFileSync(web.pagePath, "latin1");
  assert.ok(zlib.gzipSync(page, { level: 9 }).length <= 250 * 1024, "the page is over 250 KB compressed");
  assert.doesNotMatch(page, /<(script|link|img)[^>]+(src|href)="(?!data:)/, "the page needs another file");

  const manifest = JSON.parse(fs.readFileSync(path.join(web.sitePath, "manifest.webmanifest"), "utf8"));
  assert.equal(manifest.name, "Brixel AI");
  assert.ok(["standalone", "fullscreen"].includes(manifest.display));
  assert.equal(manifest.theme_color, "#000000");
  assert.equal(manifest.background_color, "#000000");
  const icons = manifest.icons.map((i) => [i.sizes, i.purpose, String(pngSize(fs.readFileSync(path.join(web.sitePath, i.src))))]);
  assert.deepEqual(icons, [
    ["192x192", "any", "192,192"],
    ["512x512", "any", "512,512"],
    ["512x512", "maskable", "512,512"],
  ]);

  let server = await web.serveFolder(web.sitePath);
  const session = await web.openBrowser("site");
  try {
    const tab = await web.newPage(session.browser);
    await tab.goto(server.url);
    await shows(tab, menuOpen, DemoArea, "the installed menu");
    assert.equal(await tab.evaluate(() => document.querySelector('link[rel="manifest"]').href), `${server.url}manifest.webmanifest`);
    await web.waitFor("the service worker", () => tab.evaluate(() => navigator.serviceWorker.controller !== null));
    const url = server.url;
    await server.close();
    server = null;
    await assert.rejects(fetch(url), "the server is still there");
    await tab.reload();
    await shows(tab, menuOpen, DemoArea, "the menu with no network");
    await press(tab, "ArrowDown");
    await shows(tab, menuDown, DemoArea, "the menu with no network after Down");
  } finally {
    await session.close();
    if (server) {
      await server.close();
    }
  }
});

// A web server's folder holding other pages, with the site in its
// subfolder brixel/ (a copy of `site`, or of the built one).
function serverFolder(site = web.sitePath) {
  const root = web.scratchFolder("server");
  const folder = path.join(root, "brixel");
  fs.cpSync(site, folder, { recursive: true });
  fs.writeFileSync(path.join(folder, "other.html"), "<!doctype html><title>Other</title><p>another page</p>");
  fs.mkdirSync(path.join(folder, "docs"));
  fs.writeFileSync(path.join(folder, "docs", "index.html"), "<!doctype html><title>Docs</title>");
  fs.writeFileSync(path.join(folder, "data.json"), '{"data": 1}');
  return { root, folder };
}

// A build of the site other than the built one: its page carries a mark,
// and its worker is written for its files, as web.sh writes it.
function otherBuild(mark) {
  const folder = web.scratchFolder(`build-${mark}`);
  fs.cpSync(web.sitePath, folder, { recursive: true });
  const index = path.join(folder, "index.html");
  const page = fs.readFileSync(index, "latin1").replace("<head>", `<head><meta name="build" content="${mark}">`);
  fs.writeFileSync(index, page, "latin1");
  execFileSync("bash", [path.join(web.root, "scripts/site-worker.sh"), folder, path.join(web.root, "src/platform/web/site/sw.js")]);
  return folder;
}

function cacheName(site) {
  const worker = fs.readFileSync(path.join(site, "sw.js"), "utf8");
  return `brixel-ai-${/const Cache = Prefix \+ "([0-9a-f]+)"/.exec(worker)[1]}`;
}

// The build a page shows: its mark, or "" for the built one.
async function buildShown(tab) {
  return tab.evaluate(() => {
    const mark = document.querySelector('meta[name="build"]');
    return mark ? mark.content : "";
  });
}

// The site's caches, each with the files it holds and the SHA-256 of its
// page.
async function cachesOf(tab) {
  return tab.evaluate(async () => {
    const all = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      const files = (await cache.keys()).map((r) => new URL(r.url).pathname.replace(/^.*\//, "")).sort();
      const page = await cache.match("index.html");
      const digest = page ? new Uint8Array(await crypto.subtle.digest("SHA-256", await page.arrayBuffer())) : [];
      all[name] = { files, page: Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("") };
    }
    return all;
  });
}

function sha256(file) {
  return crypto.createHash("sha256").update(fs.readFileSync(file)).digest("hex");
}

// Opens the site and waits until its worker has taken the page over.
async function visit(session, url) {
  const tab = await web.newPage(session.browser);
  tab.problems = [];
  tab.on("pageerror", (e) => tab.problems.push(e.message));
  await tab.goto(url);
  await shows(tab, menuOpen, DemoArea, "the site's menu");
  await web.waitFor("the service worker", () => tab.evaluate(() => navigator.serviceWorker.controller !== null));
  return tab;
}

// The browser looks for a new worker as a page of the site is visited; a
// check asks at once, and waits until a new worker found has installed or
// failed to.
async function lookForUpdate(tab) {
  await tab.evaluate(async () => {
    try {
      await (await navigator.serviceWorker.getRegistration()).update();
    } catch (e) {
      // A worker that fails to install is no worse than none found.
    }
  });
  await web.waitFor("the new worker's install", () =>
    tab.evaluate(async () => (await navigator.serviceWorker.getRegistration()).installing === null),
  );
}

test("the worker answers only for the game's addresses: every other page of the folder comes from the server, online or not", async () => {
  const { root } = serverFolder();
  const server = await web.serveFolder(root);
  const session = await web.openBrowser("site-pages");
  try {
    const base = `${server.url}brixel/`;
    const tab = await visit(session, base);
    for (const [address, title] of [
      ["other.html", "Other"],
      ["docs/", "Docs"],
      ["missing.html", "Not found"],
      ["index.html/more", "Not found"],
    ]) {
      const response = await tab.goto(base + address);
      assert.equal(await tab.title(), title, address);
      assert.equal(response.fromServiceWorker(), false, address);
    }
    await tab.goto(`${base}data.json`);
    assert.equal(await tab.evaluate(() => document.body.textContent), '{"data": 1}');

    server.offline = true;
    for (const address of ["other.html", "docs/", "data.json"]) {
      await assert.rejects(tab.goto(base + address), `${address} with no network`);
    }
    for (const address of ["", "index.html", "?from=home", "index.html?from=home"]) {
      await tab.goto(base + address);
      await shows(tab, menuOpen, DemoArea, `the menu at "${address}" with no network`);
    }
    assert.deepEqual(tab.problems, []);
  } finally {
    await session.close();
    await server.close();
    fs.rmSync(root, { recursive: true, force: true });
  }
});

test("a visit while a new build is half uploaded keeps the build before it; once uploaded, the next visit takes the new build whole", async () => {
  const { root, folder } = serverFolder();
  const server = await web.serveFolder(root);
  const session = await web.openBrowser("site-upload");
  const next = otherBuild("next");
  try {
    const base = `${server.url}brixel/`;
    const tab = await visit(session, base);
    const before = cacheName(folder);
    const page = sha256(path.join(folder, "index.html"));
    assert.deepEqual(await cachesOf(tab), { [before]: { files: SiteFiles, page } });

    // The new worker is on the server, the page not yet.
    fs.copyFileSync(path.join(next, "sw.js"), path.join(folder, "sw.js"));
    await tab.reload();
    await lookForUpdate(tab);
    assert.deepEqual(await cachesOf(tab), { [before]: { files: SiteFiles, page } }, "the half upload was installed");
    assert.equal(await tab.evaluate(async () => (await navigator.serviceWorker.getRegistration()).waiting), null);
    await tab.reload();
    await shows(tab, menuOpen, DemoArea, "the menu during the upload");
    assert.equal(await buildShown(tab), "");

    // The rest of it: the new build takes over.
    for (const file of SiteFiles) {
      fs.copyFileSync(path.join(next, file), path.join(folder, file));
    }
    await tab.reload();
    await lookForUpdate(tab);
    const after = cacheName(next);
    const nextPage = sha256(path.join(next, "index.html"));
    await web.waitFor("the new build's cache alone", async () => JSON.stringify(Object.keys(await cachesOf(tab))) === JSON.stringify([after]));
    assert.deepEqual(await cachesOf(tab), { [after]: { files: SiteFiles, page: nextPage } });
    server.offline = true;
    await tab.reload();
    await shows(tab, menuOpen, DemoArea, "the new build's menu with no network");
    assert.equal(await buildShown(tab), "next");
    assert.deepEqual(tab.problems, []);
  } finally {
    await session.close();
    await server.close();
    fs.rmSync(root, { recursive: true, force: true });
    fs.rmSync(next, { recursive: true, force: true });
  }
});

test("a cache that lost the page, or all its files, while the worker stayed is filled again by the next start online", async () => {
  const { root, folder } = serverFolder();
  const server = await web.serveFolder(root);
  const session = await web.openBrowser("site-refill");
  try {
    const base = `${server.url}brixel/`;
    const tab = await visit(session, base);
    const name = cacheName(folder);
    const page = sha256(path.join(folder, "index.html"));
    const whole = { [name]: { files: SiteFiles, page } };
    for (const [what, lose] of [
      ["the page", (cache) => caches.open(cache).then((c) => c.delete("index.html"))],
      ["every file", (cache) => caches.delete(cache)],
    ]) {
      await tab.evaluate(`(${lose})(${JSON.stringify(name)})`);
      await tab.reload();
      await shows(tab, menuOpen, DemoArea, `the menu online after losing ${what}`);
      await web.waitFor(`the cache whole again after losing ${what}`, async () => JSON.stringify(await cachesOf(tab)) === JSON.stringify(whole));
      server.offline = true;
      await tab.reload();
      await shows(tab, menuOpen, DemoArea, `the menu with no network after losing ${what}`);
      server.offline = false;
    }
    assert.deepEqual(tab.problems, []);
  } finally {
    await session.close();
    await server.close();
    fs.rmSync(root, { recursive: true, force: true });
  }
});
