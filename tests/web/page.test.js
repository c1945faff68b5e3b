// The browser page as a user meets it, in headless Chromium: its menu and
// pages equal the headless twin's, games are played by keys to their end and
// recorded exactly as the desktop writes them, the records survive reloads
// and restarts, and floods of keys, resizes and a hidden tab lose nothing.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { test } = require("node:test");
const { pathToFileURL } = require("node:url");
const web = require("./browser.js");

const {
  buildTool,
  scratch,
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
} = require("./play.js");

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

// A stand-in for a browser whose storage refuses, in the way window.refusal
// names, while it names one: at the opening, at once or later; a write
// thrown back; a write the browser abandons with its transaction, as it does
// over quota; a record's room not granted when something is set aside.
function refusingStorage(refusal) {
  window.refusal = refusal;
  const refused = () => new DOMException("refused for this test", "QuotaExceededError");
  const open = IDBFactory.prototype.open;
  IDBFactory.prototype.open = function (...args) {
    if (window.refusal === "open throws") {
      throw refused();
    }
    if (window.refusal === "open fails") {
      const request = { error: refused() };
      setTimeout(() => request.onerror({ target: request, preventDefault() {} }));
      return request;
    }
    return open.apply(this, args);
  };
  for (const name of ["put", "add"]) {
    const write = IDBObjectStore.prototype[name];
    IDBObjectStore.prototype[name] = function (...args) {
      if (window.refusal === `${name} throws`) {
        throw refused();
      }
      const request = write.apply(this, args);
      if (window.refusal === `${name} aborts`) {
        this.transaction.abort();
      }
      return request;
    };
  }
}

// Every entry the storage holds, past the stand-in: file contents as text,
// dates as their time, anything else as it is.
async function storedEntries(page) {
  return page.evaluate(async () => {
    const describe = (value) => {
      if (ArrayBuffer.isView(value)) {
        return { text: new TextDecoder("latin1").decode(value) };
      }
      if (value instanceof Date) {
        return { time: value.getTime() };
      }
      if (value !== null && typeof value === "object") {
        return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, describe(v)]));
      }
      return value;
    };
    const refusal = window.refusal;
    window.refusal = null;
    try {
      const db = await new Promise((done, fail) => {
        const request = indexedDB.open("/home/web_user");
        request.onsuccess = () => done(request.result);
        request.onerror = () => fail(request.error);
      });
      try {
        if (!db.objectStoreNames.contains("FILE_DATA")) {
          return {};
        }
        const store = db.transaction(["FILE_DATA"], "readonly").objectStore("FILE_DATA");
        const all = (request) =>
          new Promise((done, fail) => {
            request.onsuccess = () => done(request.result);
            request.onerror = () => fail(request.error);
          });
        const [keys, values] = await Promise.all([all(store.getAllKeys()), all(store.getAll())]);
        return Object.fromEntries(keys.map((key, i) => [key, describe(values[i])]));
      } finally {
        db.close();
      }
    } finally {
      window.refusal = refusal;
    }
  });
}

// The log as stored, or null when there is none.
async function storedLog(page) {
  const entry = (await storedEntries(page))["/home/web_user/Results.txt"];
  return entry ? entry.contents.text : null;
}

async function noticeOf(page) {
  return page.$eval("#notice", (e) => e.textContent);
}

const RefusedSave =
  /^Results\.txt not saved: the page keeps the records and tries again after the next game \(.+\)\.$/;

test("storage that refuses: each refused save is said and the game goes on; the next save that works writes every record since and clears the notice", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("refusing");
  try {
    const page = await web.newPage(session.browser);
    page.problems = [];
    page.on("pageerror", (e) => page.problems.push(e.message));
    await page.evaluateOnNewDocument(refusingStorage, "open throws");
    await page.goto(server.url);
    await shows(page, menuOpen, DemoArea, "the menu");
    assert.match(
      await noticeOf(page),
      /^Results\.txt not loaded: this browser refuses storage; the page keeps the records and tries again after each game \(.*refused for this test.*\)\.$/,
    );

    // Refused from the start, then a save that works writes both games.
    let log = await playToResults(session, page, "", "alone");
    assert.match(await noticeOf(page), RefusedSave);
    await page.evaluate(() => (window.refusal = null));
    log = await playToResults(session, page, log, "alone");
    assert.equal(await storedLog(page), log);
    assert.equal(await noticeOf(page), "");

    // Refused in each way in turn: the stored log stays as it was and the
    // page keeps every record; the next good save writes them all.
    const saved = log;
    for (const refusal of ["open fails", "put throws", "put aborts"]) {
      await page.evaluate((r) => (window.refusal = r), refusal);
      log = await playToResults(session, page, log, "computer");
      assert.match(await noticeOf(page), RefusedSave, refusal);
      assert.equal(await storedLog(page), saved, refusal);
    }
    await page.evaluate(() => (window.refusal = null));
    log = await playToResults(session, page, log, "alone");
    assert.equal(await storedLog(page), log);
    assert.equal(await noticeOf(page), "");

    const other = await openGame(session, server.url);
    assert.equal(await download(session, other), log);
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});

// Puts entry under the log's name in the storage (a timestamp given as a
// number stored as a date, as pages store it), then opens the page anew.
async function reloadWithStoredLog(page, entry) {
  await page.evaluate(
    (value) =>
      new Promise((done, fail) => {
        if (value !== null && typeof value.timestamp === "number") {
          value = { ...value, timestamp: new Date(value.timestamp) };
        }
        const request = indexedDB.open("/home/web_user");
        request.onsuccess = () => {
          const db = request.result;
          const transaction = db.transaction(["FILE_DATA"], "readwrite");
          transaction.objectStore("FILE_DATA").put(value, "/home/web_user/Results.txt");
          transaction.oncomplete = () => {
            db.close();
            done();
          };
          transaction.onabort = () => fail(transaction.error);
        };
        request.onerror = () => fail(request.error);
      }),
    entry,
  );
  await page.reload();
  await shows(page, menuOpen, DemoArea, "the menu after a reload");
}

// How storedEntries shows an entry seeded by reloadWithStoredLog.
function seededAsStored(entry) {
  return entry !== null && typeof entry === "object" ? { ...entry, timestamp: { time: entry.timestamp } } : entry;
}

const StoredFolder = { timestamp: 1700000000000, mode: 16877 };

test("a stored Results.txt that is not a file is reported and kept aside, and a new log begins", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("notafile");
  try {
    const page = await openGame(session, server.url);
    // A folder as earlier pages stored one, then shapes no page stores: a
    // file with no contents, a text, nothing.
    const shapes = [StoredFolder, { timestamp: 1700000000000, mode: 33188 }, "not bytes", null];
    const kept = {};
    for (const shape of shapes) {
      await reloadWithStoredLog(page, shape);
      const notice = await noticeOf(page);
      const m = /^A new Results\.txt begins: the stored one was not a file and is kept aside as (Results\.txt\.kept-[\d-]+)\.$/.exec(notice);
      assert.ok(m, `${JSON.stringify(shape)}: the notice was ${JSON.stringify(notice)}`);
      kept[`/home/web_user/${m[1]}`] = seededAsStored(shape);
      assert.deepEqual(await storedEntries(page), kept, JSON.stringify(shape));
      if (shape === StoredFolder) {
        const log = await playToResults(session, page, "", "computer");
        assert.equal(await storedLog(page), log);
        await page.reload();
        await shows(page, menuOpen, DemoArea, "the menu after a reload");
        assert.equal(await noticeOf(page), "");
        assert.equal(await download(session, page), log);
      }
    }
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});

test("a stored Results.txt that is not a file and cannot be kept aside is left as it is; this visit's records are kept and downloadable", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("stuck");
  try {
    const page = await openGame(session, server.url);
    await page.evaluateOnNewDocument(refusingStorage, "add throws");
    const folder = seededAsStored(StoredFolder);
    await reloadWithStoredLog(page, StoredFolder);
    const stuck =
      /^Results\.txt not (loaded|saved): the stored one is not a file and could not be kept aside; the page keeps the records and tries again after (each|the next) game \(.*refused for this test.*\)\.$/;
    assert.match(await noticeOf(page), stuck);
    const log = await playToResults(session, page, "", "alone");
    assert.match(await noticeOf(page), stuck);
    assert.deepEqual(await storedEntries(page), { "/home/web_user/Results.txt": folder });
    assert.equal(await download(session, page), log);

    // Once the room is granted, the folder goes aside and the records follow.
    await page.evaluate(() => (window.refusal = null));
    const more = await playToResults(session, page, log, "alone");
    const entries = await storedEntries(page);
    const aside = Object.keys(entries).filter((key) => key !== "/home/web_user/Results.txt");
    assert.equal(aside.length, 1);
    assert.deepEqual(entries[aside[0]], folder);
    assert.equal(await storedLog(page), more);
    assert.match(await noticeOf(page), /^A new Results\.txt begins: the stored one was not a file and is kept aside as /);
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});

test("a log the page cannot append to ends the game with its reason and no uncaught error", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("cannot-append");
  try {
    const page = await openGame(session, server.url);
    await page.evaluate(() => Module.FS.mkdir("/home/web_user/Results.txt"));
    await press(page, "ArrowDown");
    await press(page, "Enter");
    await dropUntilOver(page, 179);
    await web.waitFor("the reason", async () => (await noticeOf(page)) === "Brixel AI: /home/web_user/Results.txt: Is a directory");
    await shows(page, Buffer.alloc(640 * 480 * 3), null, "a black canvas");
    assert.deepEqual(page.problems, []);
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
