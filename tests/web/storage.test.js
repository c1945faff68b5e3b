// The page's records in the browser's storage, in headless Chromium: a
// storage that refuses, before and across "Play again"; what is stored in
// the log's place that is not a log; and tabs of earlier builds of the page
// left open beside it, which read and write the log their own way.
"use strict";

const assert = require("node:assert/strict");
const { test } = require("node:test");
const web = require("./browser.js");
const {
  DemoArea,
  menuOpen,
  shows,
  pause,
  press,
  openGame,
  recordsInPage,
  download,
  dropUntilOver,
  playToResults,
  parseRecords,
  resume,
  desktopResults,
} = require("./play.js");
const {
  Folder,
  LogKey,
  OwnKey,
  refusingStorage,
  storedEntries,
  storedLog,
  keptAside,
  keptAs,
  putStored,
  reloadWithStored,
  seededAsStored,
  noticeOf,
} = require("./stored.js");
const { openEarlierTab } = require("./earlier-builds.js");

const RefusedSave =
  /^Results\.txt not saved: the page keeps the records and tries again after the next game \(.+\)\.$/;

// A page whose storage refuses as window.refusal says, its menu showing.
async function openRefusingGame(session, url, refusal) {
  const page = await web.newPage(session.browser);
  page.problems = [];
  page.on("pageerror", (e) => page.problems.push(e.message));
  await page.evaluateOnNewDocument(refusingStorage, refusal);
  await page.goto(url);
  await shows(page, menuOpen, DemoArea, "the menu");
  return page;
}

test("storage that refuses: each refused save is said and the game goes on; the next save that works writes every record since and clears the notice", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("refusing");
  try {
    const page = await openRefusingGame(session, server.url, "open throws");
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

// Leaves the menu by q and plays again by the button.
async function playAgain(page) {
  await press(page, "q");
  await web.waitFor("the offer to play again", () => page.$eval("#end", (e) => !e.hidden));
  await page.click("#again");
  await shows(page, menuOpen, DemoArea, "the menu of the game played again");
}

test("records the storage refused outlive Play again, and the next save that works stores them before the new game's", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("again");
  try {
    const page = await openRefusingGame(session, server.url, null);
    let log = "";
    // Refused at the save, the new game's storage opening; then at the save
    // alone, the new game loading the stored log and putting the page's
    // records after it.
    for (const refusal of ["open fails", "put throws"]) {
      await page.evaluate((r) => (window.refusal = r), refusal);
      const held = await playToResults(session, page, log, "alone");
      assert.match(await noticeOf(page), RefusedSave, refusal);
      assert.equal(await storedLog(page), log || null, refusal);
      await playAgain(page);
      assert.equal(await recordsInPage(page), held, `${refusal}: the records in the page played again`);
      assert.equal(await download(session, page), held, refusal);

      await page.evaluate(() => (window.refusal = null));
      log = await playToResults(session, page, held, "alone");
      assert.equal(await storedLog(page), log, refusal);
      assert.equal(parseRecords(log).length, parseRecords(held).length + 1, refusal);
      assert.equal(await noticeOf(page), "", refusal);
    }
    // Saved, nothing is held: playing again loads the stored log alone.
    await playAgain(page);
    assert.equal(await recordsInPage(page), log);
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});

const StoredFolder = { timestamp: 1700000000000, mode: 16877 };
const NewLog = /^A new Results\.txt begins: the stored one was not a file and is kept aside as (Results\.txt\.kept-[\d-]+)\.$/;
const LogGoesOn = /^Results\.txt goes on: what the page could not read in its place is kept aside as (Results\.txt\.kept-[\d-]+)\.$/;

test("what is stored in the log's place and is not a log is reported and kept aside; the log begins anew, or goes on where the page holds one", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("notafile");
  try {
    const page = await openGame(session, server.url);
    // A folder as earlier pages stored one, then shapes no page stores: a
    // file with no contents, a text, nothing.
    const shapes = [StoredFolder, { timestamp: 1700000000000, mode: 33188 }, "not bytes", null];
    const kept = {};
    for (const shape of shapes) {
      await reloadWithStored(page, { [LogKey]: shape });
      const notice = await noticeOf(page);
      const m = NewLog.exec(notice);
      assert.ok(m, `${JSON.stringify(shape)}: the notice was ${JSON.stringify(notice)}`);
      kept[`/home/web_user/${m[1]}`] = keptAs(seededAsStored(shape));
      assert.deepEqual(await storedEntries(page), kept, JSON.stringify(shape));
    }
    const log = await playToResults(session, page, "", "computer");
    assert.equal(await storedLog(page), log);
    await page.reload();
    await shows(page, menuOpen, DemoArea, "the menu after a reload");
    assert.equal(await noticeOf(page), "");
    assert.equal(await download(session, page), log);

    // Beside the page's own log, a folder in the earlier builds' place goes
    // aside, and so does an entry of the page's layout it cannot read; the
    // log goes on from the other.
    for (const [key, shape] of [
      [LogKey, StoredFolder],
      [OwnKey, { layout: 2, contents: "not bytes" }],
    ]) {
      const stored = { [OwnKey]: { layout: 2, text: log }, [LogKey]: { timestamp: 1700000000000, mode: 33188, text: log } };
      await reloadWithStored(page, { ...stored, [key]: shape });
      const notice = await noticeOf(page);
      const m = LogGoesOn.exec(notice);
      assert.ok(m, `${key}: the notice was ${JSON.stringify(notice)}`);
      kept[`/home/web_user/${m[1]}`] = keptAs(seededAsStored(shape), key);
      assert.deepEqual(await keptAside(page), kept, key);
      assert.equal(await download(session, page), log, key);
    }
    const more = await playToResults(session, page, log, "alone");
    assert.equal(await storedLog(page), more);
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
    await reloadWithStored(page, { [LogKey]: StoredFolder });
    const stuck =
      /^Results\.txt not (loaded|saved): the stored one is not a file and could not be kept aside; the page keeps the records and tries again after (each|the next) game \(.*refused for this test.*\)\.$/;
    assert.match(await noticeOf(page), stuck);
    const log = await playToResults(session, page, "", "alone");
    assert.match(await noticeOf(page), stuck);
    assert.deepEqual(await storedEntries(page), { [LogKey]: folder });
    assert.equal(await download(session, page), log);

    // Once the room is granted, the folder goes aside and the records follow.
    await page.evaluate(() => (window.refusal = null));
    const more = await playToResults(session, page, log, "alone");
    assert.deepEqual(Object.values(await keptAside(page)), [keptAs(folder)]);
    assert.equal(await storedLog(page), more);
    assert.match(await noticeOf(page), NewLog);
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

// A record as the desktop writes it from these figures, for a tab of an
// earlier build to append.
function desktopRecord(lines, score, level, pieces) {
  return desktopResults([{ name: "Player", figures: [lines, score, level, pieces].map(String) }]).bytes;
}

// Plays a game alone to its end and back to the menu, by which time its
// record is saved; returns that record, as the desktop writes it.
async function playAloneAndSave(page) {
  await press(page, "ArrowDown");
  await press(page, "Enter");
  await dropUntilOver(page, 179);
  return leaveResultsSaved(page);
}

// Any key leaves the results once the game has saved them (one during
// "Game Over" is thrown away): keys until the menu shows. Returns the
// game's record.
async function leaveResultsSaved(page) {
  await web.waitFor(
    "the menu after the results",
    async () => {
      await press(page, "Enter");
      await pause(300);
      return web.countDifferences(await web.canvasRgb(page), menuOpen, DemoArea) === 0;
    },
    20000,
  );
  const records = parseRecords(await recordsInPage(page));
  const last = records[records.length - 1];
  const record = desktopResults([last]).bytes;
  assert.ok((await recordsInPage(page)).endsWith(record), "the game's record is the desktop's");
  return record;
}

async function oldTabLog(tab) {
  return tab.evaluate(() => window.oldTab.log());
}

test("a tab of the IDBFS-era page beside this one: what it appends is merged, its writing over the log loses nothing, and what it deletes is out of its reach", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("idbfs-tab");
  try {
    const old = await openEarlierTab(session.browser, server.blank, "idbfs");
    assert.equal(await oldTabLog(old), "");
    // After the old tab loaded: a folder in the log's place, and an entry
    // the previous build set aside as it was, with its timestamp.
    const previousAside = `${LogKey}.kept-20261224-101500`;
    const asideEntry = { timestamp: 1700000500000, mode: 33188, text: "kept by the previous build\n" };
    await putStored(old, { [LogKey]: StoredFolder, [previousAside]: asideEntry });

    const page = await openGame(session, server.url);
    const m = NewLog.exec(await noticeOf(page));
    assert.ok(m, await noticeOf(page));
    const kept = {
      [previousAside]: keptAs(seededAsStored(asideEntry)),
      [`/home/web_user/${m[1]}`]: keptAs(seededAsStored(StoredFolder)),
    };
    assert.deepEqual(await keptAside(page), kept);

    // The old tab saves under its lock, this page's save waiting for it:
    // its records come first. Its deletions leave what was set aside.
    const first = desktopRecord(9, 1100, 1, 70);
    await old.evaluate((text) => {
      window.oldTab.append(text);
      window.saving = window.oldTab.save(true, true);
    }, first);
    await web.waitFor("the old tab's read", () => old.evaluate(() => window.oldTab.waiting));
    await press(page, "ArrowDown");
    await press(page, "Enter");
    await dropUntilOver(page, 179);
    // The record in the page's copy: its save has asked for the lock.
    await web.waitFor("this page's record", async () => (await recordsInPage(page)) !== "");
    await old.evaluate(() => {
      window.oldTab.letGo();
      return window.saving;
    });
    const mine = await leaveResultsSaved(page);
    let log = first + mine;
    assert.equal(await storedLog(page), log);
    assert.deepEqual(await keptAside(page), kept);

    // The old tab reads the log, this page saves, then the old tab writes
    // its copy over this page's, as where it took no lock: this page's
    // next save puts the old tab's record back after its own.
    await old.evaluate(() => window.oldTab.load());
    const second = desktopRecord(4, 400, 1, 40);
    await old.evaluate((text) => {
      window.oldTab.append(text);
      window.saving = window.oldTab.save(false, true);
    }, second);
    await web.waitFor("the old tab's read", () => old.evaluate(() => window.oldTab.waiting));
    const overwritten = await playAloneAndSave(page);
    assert.equal(await storedLog(page), log + overwritten);
    await old.evaluate(() => {
      window.oldTab.letGo();
      return window.saving;
    });
    assert.equal((await storedEntries(page))[LogKey].contents.text, log + second, "the old tab wrote over the log");
    const next = await playAloneAndSave(page);
    log += overwritten + second + next;
    assert.equal(await storedLog(page), log);
    assert.equal(await recordsInPage(page), log);
    assert.deepEqual(await keptAside(page), kept);

    // The old tab, loaded again, sees every record.
    await old.evaluate(() => window.oldTab.load());
    assert.equal(await oldTabLog(old), log);
    assert.deepEqual([...page.problems, ...old.problems], []);
  } finally {
    await session.close();
    await server.close();
  }
});

test("a tab of the previous build beside this one reads every record and appends to them; this page merges what it appended", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("previous-tab");
  try {
    const page = await openGame(session, server.url);
    const mine = await playAloneAndSave(page);
    const old = await openEarlierTab(session.browser, server.blank, "previous");
    assert.equal(await oldTabLog(old), mine);
    // Opened in front, the old tab paused this one.
    await page.bringToFront();
    await resume(page);

    const more = await playAloneAndSave(page);
    const theirs = desktopRecord(12, 1500, 2, 90);
    const problem = await old.evaluate((text) => {
      window.oldTab.append(text);
      return window.oldTab.save();
    }, theirs);
    assert.equal(problem, null);
    assert.equal(await oldTabLog(old), mine + more + theirs);
    const next = await playAloneAndSave(page);
    const log = mine + more + theirs + next;
    assert.equal(await storedLog(page), log);
    assert.equal(await recordsInPage(page), log);
    await old.evaluate(() => window.oldTab.load());
    assert.equal(await oldTabLog(old), log);
    assert.deepEqual([...page.problems, ...old.problems], []);
  } finally {
    await session.close();
    await server.close();
  }
});

test("a log stored in a later layout is left as it is: the page says so and keeps this visit's records", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("later");
  try {
    const page = await openGame(session, server.url);
    const later = { layout: 3, text: "a later build's records\n", more: "what it keeps" };
    const copy = { timestamp: 1700000000000, mode: 33188, text: "a later build's copy\n" };
    await reloadWithStored(page, { [OwnKey]: later, [LogKey]: copy });
    const before = await storedEntries(page);
    const Later =
      /^Results\.txt not (loaded|saved): a later page of the game keeps them here \(reload this one\); the page keeps the records and tries again after (each|the next) game \(stored in layout 3\)\.$/;
    assert.match(await noticeOf(page), Later);
    const log = await playToResults(session, page, "", "alone");
    assert.match(await noticeOf(page), Later);
    // The game's replay is kept beside the log, in entries of its own.
    const entries = await storedEntries(page);
    for (const key of Object.keys(entries)) {
      if (key.startsWith(`${Folder}/replays/`)) {
        delete entries[key];
      }
    }
    assert.deepEqual(entries, before);
    assert.deepEqual(before[OwnKey], seededAsStored(later));
    assert.equal(await download(session, page), log);
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});
