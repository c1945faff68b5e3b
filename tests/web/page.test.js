// The browser page as a user meets it, in headless Chromium: its menu and
// pages equal the headless twin's, games are played by keys to their end and
// recorded exactly as the desktop writes them, the records survive reloads
// and restarts, and floods of keys, resizes and a hidden tab lose nothing.
// What the page does when its storage refuses or holds something odd is in
// storage.test.js.
"use strict";

const assert = require("node:assert/strict");
const path = require("node:path");
const { test } = require("node:test");
const { pathToFileURL } = require("node:url");
const web = require("./browser.js");

const {
  buildTool,
  DemoArea,
  twinPicture,
  menuOpen,
  menuDown,
  shows,
  pause,
  press,
  openGame,
  recordsInPage,
  download,
  dropUntilOver,
  resume,
  showsScaledMenu,
  playToResults,
  desktopResults,
  parseRecords,
} = require("./play.js");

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
    // Each tab was hidden behind the other, which paused it.
    await first.bringToFront();
    await resume(first);
    const one = await playToResults(session, first, "", "alone");
    await second.bringToFront();
    await resume(second);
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
    await resume(page);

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

test("the canvas shows the picture as the window scales it, and Alt+Enter toggles fullscreen", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("scale");
  try {
    const page = await openGame(session, server.url);
    // A whole multiple where it fills most of the room (a maximised
    // browser on a 1920 x 1080 screen too), sharp bilinear on a laptop,
    // smooth below 640 x 480.
    for (const [width, height, want] of [
      [800, 600, [640, 480]],
      [1400, 1100, [1280, 960]],
      [1920, 969, [1280, 960]],
      [1280, 800, null],
      [2000, 1600, [1920, 1440]],
      [480, 400, null],
    ]) {
      await page.setViewport({ width, height });
      const size = await showsScaledMenu(page, `the menu at ${width} x ${height}`);
      if (want) {
        assert.deepEqual(size, want, `at ${width} x ${height}`);
      }
      const place = await page.evaluate(() => {
        const stage = document.getElementById("stage").getBoundingClientRect();
        const canvas = document.getElementById("screen").getBoundingClientRect();
        return { stage: [stage.width, stage.height], left: canvas.x - stage.x, top: canvas.y - stage.y, w: canvas.width };
      });
      assert.equal(place.w, size[0], `the canvas is shown pixel for pixel at ${width} x ${height}`);
      assert.ok(Math.abs(place.left - (place.stage[0] - size[0]) / 2) <= 1, `centred across at ${width} x ${height}`);
      assert.ok(Math.abs(place.top - (place.stage[1] - size[1]) / 2) <= 1, `centred down at ${width} x ${height}`);
    }
    const stageHeight = await page.evaluate(() => {
      window.dispatchEvent(new Event("resize"));
      return document.getElementById("stage").clientHeight;
    });
    assert.equal(stageHeight, 400 - (await page.$eval("#bar", (e) => e.offsetHeight)), "the line under a narrow picture");
    await page.setViewport({ width: 1920, height: 969 });
    await web.waitFor("the line beside a wide picture", async () => (await page.$eval("#stage", (e) => e.clientHeight)) === 969);

    const fullscreen = () => page.evaluate(() => (document.fullscreenElement ? document.fullscreenElement.tagName : ""));
    for (const want of ["HTML", ""]) {
      await page.keyboard.down("Alt");
      await page.keyboard.press("Enter");
      await page.keyboard.up("Alt");
      await web.waitFor(`fullscreen to be "${want}"`, async () => (await fullscreen()) === want);
    }
    await showsScaledMenu(page, "the menu after fullscreen and back");
  } finally {
    await session.close();
    await server.close();
  }
});

test("after the last entry the game can be played again, by the button or Enter, and Tab reaches the download", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("leave");
  try {
    const page = await openGame(session, server.url);
    for (const again of ["click", "Enter"]) {
      await press(page, "q");
      await web.waitFor("the offer to play again", () => page.$eval("#end", (e) => !e.hidden));
      const black = Buffer.alloc(640 * 480 * 3);
      assert.equal(web.countDifferences(await web.canvasRgb(page), black), 0, "the canvas is black");
      const focus = () => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
      assert.equal(await focus(), "again");
      await page.keyboard.press("Tab");
      assert.equal(await focus(), "download");
      await page.keyboard.down("Shift");
      await page.keyboard.press("Tab");
      await page.keyboard.up("Shift");
      assert.equal(await focus(), "again");
      if (again === "click") {
        await page.click("#again");
      } else {
        await page.keyboard.press("Enter");
      }
      await shows(page, menuOpen, DemoArea, `the menu again (${again})`);
      assert.equal(await page.$eval("#end", (e) => e.hidden), true);
      await press(page, "ArrowDown");
      await shows(page, menuDown, DemoArea, `keys reach the new game (${again})`);
      await press(page, "ArrowUp");
    }
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});
