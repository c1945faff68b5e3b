// The browser page as a user meets it, in headless Chromium: its menu and
// pages equal the headless twin's, games are played by keys to their end and
// recorded exactly as the desktop writes them, the records survive reloads
// and restarts, and floods of keys, resizes and a hidden tab lose nothing.
//
// BRIXEL_BUILD names the desktop test build, for the headless twin's tools.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { test } = require("node:test");
const { pathToFileURL } = require("node:url");
const web = require("./browser.js");

const build = path.resolve(process.env.BRIXEL_BUILD || path.join(web.root, "build/check"));

// A tool of the desktop test build, wherever that build puts its programs.
function buildTool(name) {
  const places = ["tests", ".", "bin"].map((folder) => path.join(build, folder, name));
  const found = places.find((place) => fs.existsSync(place));
  assert.ok(found, `${name} is not in ${build}`);
  return found;
}
const scratch = web.scratchFolder("twin");
process.on("exit", () => fs.rmSync(scratch, { recursive: true, force: true }));

// The demonstration plays in the right half in its own time.
const DemoArea = { x0: 319, y0: 49, x1: 639, y1: 479 };

// Runs a tool of the headless twin that saves a picture (its first
// argument, or its last for render_page) and reads it.
function twinPicture(name, tool, args, cwd = scratch) {
  const file = path.join(scratch, name);
  execFileSync(tool, path.basename(tool) === "render_page" ? [...args, file] : [file, ...args], { cwd });
  return web.readPng(file).rgb;
}

execFileSync(buildTool("menu_snapshot"), [path.join(scratch, "open.png"), path.join(scratch, "down.png")]);
const menuOpen = web.readPng(path.join(scratch, "open.png")).rgb;
const menuDown = web.readPng(path.join(scratch, "down.png")).rgb;

async function shows(page, want, skip, what) {
  let differing = -1;
  try {
    await web.waitFor(what, async () => {
      differing = web.countDifferences(await web.canvasRgb(page), want, skip);
      return differing === 0;
    });
  } catch (e) {
    if (process.env.BRIXEL_SHOTS) {
      await page.screenshot({ path: path.join(process.env.BRIXEL_SHOTS, `${what.replace(/\W+/g, "-")}.png`) });
    }
    assert.fail(`the canvas differs from ${what} in ${differing} pixels`);
  }
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function press(page, key, count = 1) {
  for (let i = 0; i < count; i++) {
    await page.keyboard.press(key);
    await pause(20);
  }
}

async function openGame(session, url) {
  const page = await web.newPage(session.browser);
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  page.problems = problems;
  await page.goto(url);
  await shows(page, menuOpen, DemoArea, "the menu");
  return page;
}

async function recordsInPage(page) {
  return page.evaluate(() => {
    try {
      return new TextDecoder().decode(Module.FS.readFile("/home/web_user/Results.txt"));
    } catch (e) {
      return "";
    }
  });
}

// Clicks "Download Results.txt" and returns the file the browser saved.
async function download(session, page) {
  fs.rmSync(session.downloads, { recursive: true, force: true });
  fs.mkdirSync(session.downloads);
  const cdp = await session.browser.target().createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: session.downloads });
  await page.click("#download");
  const file = await web.waitFor("the download", () => {
    const names = fs.readdirSync(session.downloads).filter((n) => !n.endsWith(".crdownload"));
    return names.length === 1 ? path.join(session.downloads, names[0]) : null;
  });
  assert.equal(path.basename(file), "Results.txt");
  return fs.readFileSync(file, "latin1");
}

// Hard-drops pieces until the player's field is gone from the screen: the
// game is over. Each drop follows a look at the screen, so no key reaches
// the results, which any key would leave; one that comes during "Game Over"
// is thrown away.
async function dropUntilOver(page, fieldX) {
  const end = Date.now() + 60000;
  while (Date.now() < end) {
    const frame = await page.evaluate(
      (x) => Array.from(document.getElementById("screen").getContext("2d").getImageData(x, 200, 1, 1).data),
      fieldX,
    );
    if (frame[0] !== 0x55 || frame[1] !== 0xff || frame[2] !== 0x55) {
      return;
    }
    await press(page, "Space");
  }
  assert.fail("the game did not end");
}

// One record as the desktop writes it: name line and four figures, and the
// computer's pace when it played.
const RecordPattern =
  /^\n(Player 1|Player|AI)( - (?:Winner|Loser|Tie)!)?\nTotal Lines : (\d+)\nFinal Score : (\d+)\nFinal Level : (\d+)\nPieces Placed : (\d+)\n(?:AI Level : (\d+) ms\n)?/;

function parseRecords(text) {
  const records = [];
  let rest = text;
  while (rest.length > 0) {
    const m = RecordPattern.exec(rest);
    assert.ok(m, `not a record: ${JSON.stringify(rest.slice(0, 80))}`);
    records.push({ name: m[1], figures: m.slice(3, 7), aiLevel: m[7] });
    rest = rest.slice(m[0].length);
  }
  return records;
}

// The records and results screen the desktop game makes from the same
// figures.
function desktopResults(records) {
  const folder = fs.mkdtempSync(path.join(scratch, "results-"));
  const tool = buildTool("results_snapshot");
  let args;
  if (records.length === 2) {
    assert.equal(records[0].name, "Player 1");
    assert.equal(records[1].name, "AI");
    args = ["computer", records[1].aiLevel, ...records[0].figures, ...records[1].figures];
  } else {
    assert.equal(records.length, 1);
    assert.equal(records[0].name, "Player");
    args = ["alone", ...records[0].figures];
  }
  const picture = twinPicture(`${path.basename(folder)}.png`, tool, args, folder);
  return { bytes: fs.readFileSync(path.join(folder, "Results.txt"), "latin1"), picture };
}

// Plays one game to its results, checks them against the desktop's and
// returns the log as downloaded.
async function playToResults(session, page, before, mode) {
  if (mode === "computer") {
    await press(page, "Enter");
    await press(page, "1");
    await dropUntilOver(page, 19);
  } else {
    await press(page, "ArrowDown");
    await press(page, "Enter");
    await dropUntilOver(page, 179);
  }
  const log = await web.waitFor("the records", async () => {
    const text = await recordsInPage(page);
    const grown = text.startsWith(before) && text.length > before.length;
    return grown && (mode !== "computer" || text.endsWith(" ms\n")) ? text : null;
  });
  const downloaded = await download(session, page);
  assert.equal(downloaded, log);
  assert.ok(downloaded.startsWith(before), "earlier records changed");
  const added = downloaded.slice(before.length);
  const desktop = desktopResults(parseRecords(added));
  assert.equal(added, desktop.bytes);
  await shows(page, desktop.picture, null, "the desktop's results screen");
  await press(page, "Enter");
  await shows(page, menuOpen, DemoArea, "the menu after the results");
  return downloaded;
}

test("the menu equals the headless twin's, from a web server and from disk, and Down moves the highlight", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("menu");
  try {
    for (const url of [server.url, pathToFileURL(web.pagePath).href]) {
      const page = await openGame(session, url);
      await page.evaluate(() => {
        window.keptByBrowser = [];
        window.addEventListener("keydown", (e) => window.keptByBrowser.push([e.key, !e.defaultPrevented]));
      });
      await press(page, "ArrowDown");
      await shows(page, menuDown, DemoArea, `the menu after Down (${url})`);
      await press(page, "ArrowUp");
      await shows(page, menuOpen, DemoArea, `the menu after Up (${url})`);
      await press(page, "Shift");
      // The game's keys do not scroll the page; others stay the browser's.
      assert.deepEqual(await page.evaluate(() => window.keptByBrowser), [
        ["ArrowDown", false],
        ["ArrowUp", false],
        ["Shift", true],
      ]);
      assert.deepEqual(page.problems, []);
      await page.close();
    }
  } finally {
    await session.close();
    await server.close();
  }
});

test("the key guide and the credits open from the menu with no files around", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("pages");
  try {
    const page = await openGame(session, server.url);
    for (const [entry, file] of [
      [3, "keys.txt"],
      [4, "about.txt"],
    ]) {
      const want = twinPicture(`${file}.png`, buildTool("render_page"), [path.join(web.root, "data", file)]);
      await press(page, "ArrowDown", entry);
      await press(page, "Enter");
      await shows(page, want, null, file);
      await press(page, "Enter");
      await shows(page, menuOpen, DemoArea, `the menu after ${file}`);
    }
  } finally {
    await session.close();
    await server.close();
  }
});

test("games are recorded as the desktop records them, kept over reloads and restarts, and appended to", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("games");
  const profile = path.join(session.folder, "profile");
  try {
    let page = await openGame(session, server.url);
    const first = await playToResults(session, page, "", "computer");

    await page.reload();
    await shows(page, menuOpen, DemoArea, "the menu after a reload");
    assert.equal(await download(session, page), first);
    const second = await playToResults(session, page, first, "alone");

    await session.browser.close();
    session.browser = await web.launchChromium(profile);
    page = await openGame(session, server.url);
    assert.equal(await download(session, page), second);
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});

test("two tabs of the page keep each other's records", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("tabs");
  try {
    const first = await openGame(session, server.url);
    const second = await openGame(session, server.url);
    await first.bringToFront();
    const one = await playToResults(session, first, "", "alone");
    await second.bringToFront();
    const both = await playToResults(session, second, one, "alone");
    await first.bringToFront();
    await first.reload();
    await shows(first, menuOpen, DemoArea, "the menu after a reload");
    assert.equal(await download(session, first), both);
  } finally {
    await session.close();
    await server.close();
  }
});

test("a key flood, a resize storm and a hidden tab during a game neither hang the page nor lose a record", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("storm");
  try {
    const page = await openGame(session, server.url);
    await press(page, "Enter");
    await press(page, "1");
    // Keys that move and turn but do not hasten the end.
    const keys = ["ArrowLeft", "ArrowRight", "ArrowUp", "x"];
    for (let i = 0; i < 1500; i++) {
      await page.keyboard.press(keys[i % keys.length]);
    }
    for (let i = 0; i < 200; i++) {
      await page.setViewport({ width: 300 + ((i * 137) % 1500), height: 250 + ((i * 89) % 1000) });
    }
    await page.setViewport({ width: 1400, height: 1100 });

    const other = await session.browser.newPage();
    await other.bringToFront();
    await pause(3000);
    assert.equal(await page.evaluate(() => document.visibilityState), "hidden");
    await page.bringToFront();
    await other.close();

    await playToResultsFromGame(session, page);
    const size = await page.evaluate(() => [
      document.getElementById("screen").clientWidth,
      document.getElementById("screen").clientHeight,
    ]);
    assert.deepEqual(size, [1280, 960]);
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});

// The rest of a game against the computer already under way.
async function playToResultsFromGame(session, page) {
  await dropUntilOver(page, 19);
  const log = await web.waitFor("the records", async () => {
    const text = await recordsInPage(page);
    return text.endsWith(" ms\n") ? text : null;
  });
  const downloaded = await download(session, page);
  assert.equal(downloaded, log);
  const desktop = desktopResults(parseRecords(downloaded));
  assert.equal(downloaded, desktop.bytes);
  await shows(page, desktop.picture, null, "the desktop's results screen");
  await press(page, "Enter");
  await shows(page, menuOpen, DemoArea, "the menu after the results");
}

test("the canvas takes the largest whole multiple that fits, scales down below 640 x 480, and Alt+Enter toggles fullscreen", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("scale");
  try {
    const page = await openGame(session, server.url);
    for (const [width, height] of [
      [800, 600],
      [1400, 1100],
      [1920, 1080],
      [2000, 1600],
      [480, 400],
    ]) {
      await page.setViewport({ width, height });
      let fit = null;
      const fits = () => {
        const whole = Math.floor(Math.min(fit.w / 640, fit.h / 480));
        const scale = whole >= 1 ? whole : Math.min(fit.w / 640, fit.h / 480);
        return (
          fit.w === width &&
          Math.abs(fit.cw - 640 * scale) < 0.5 &&
          Math.abs(fit.ch - 480 * scale) < 0.5 &&
          Math.abs(fit.x - (fit.w - fit.cw) / 2) < 1 &&
          Math.abs(fit.y - (fit.h - fit.ch) / 2) < 1
        );
      };
      try {
        await web.waitFor(`the canvas to fit ${width} x ${height}`, async () => {
          fit = await page.evaluate(() => {
            const stage = document.getElementById("stage");
            const box = document.getElementById("screen").getBoundingClientRect();
            return { w: stage.clientWidth, h: stage.clientHeight, cw: box.width, ch: box.height, x: box.x, y: box.y };
          });
          return fits();
        }, 3000);
      } catch (e) {
        assert.fail(`at ${width} x ${height} the canvas does not fit: ${JSON.stringify(fit)}`);
      }
    }
    const fullscreen = () => page.evaluate(() => (document.fullscreenElement ? document.fullscreenElement.id : ""));
    for (const want of ["stage", ""]) {
      await page.keyboard.down("Alt");
      await page.keyboard.press("Enter");
      await page.keyboard.up("Alt");
      await web.waitFor(`fullscreen to be "${want}"`, async () => (await fullscreen()) === want);
    }
    await shows(page, menuOpen, DemoArea, "the menu after fullscreen and back");
  } finally {
    await session.close();
    await server.close();
  }
});

test("a browser that refuses storage says so under the canvas, and the game still plays", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("nostorage");
  try {
    const page = await web.newPage(session.browser);
    await page.evaluateOnNewDocument(() => {
      IDBFactory.prototype.open = () => {
        throw new DOMException("refused for this test", "SecurityError");
      };
    });
    await page.goto(server.url);
    await shows(page, menuOpen, DemoArea, "the menu");
    const notice = await page.$eval("#notice", (e) => e.textContent);
    assert.match(notice, /^This browser keeps no results: they last until the page is closed \(.*refused for this test.*\)\.$/);
    await playToResults(session, page, "", "alone");
  } finally {
    await session.close();
    await server.close();
  }
});

test("leaving the game blanks the canvas and says how to start again", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("leave");
  try {
    const page = await openGame(session, server.url);
    await press(page, "q");
    await shows(page, Buffer.alloc(640 * 480 * 3), null, "a black canvas");
    const notice = await page.$eval("#notice", (e) => e.textContent);
    assert.equal(notice, "The game has ended. Reload the page to play again.");
  } finally {
    await session.close();
    await server.close();
  }
});
