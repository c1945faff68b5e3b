// Replays in the page: a game played by keys is kept, downloaded, opened
// again through the file picker and played to the same pictures and
// results, which are not logged again; Space pauses it, q leaves it; a file
// that is no replay this page plays is refused with its notice, the running
// game and the log untouched.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { test } = require("node:test");
const web = require("./browser.js");
const { Folder, refusingStorage, storedEntries, putStored, seededAsStored, noticeOf } = require("./stored.js");
const {
  DemoArea,
  menuOpen,
  menuDown,
  shows,
  pause,
  press,
  openGame,
  recordsInPage,
  dropUntilOver,
  isPaused,
  downloadFrom,
  pickReplay,
} = require("./play.js");

const ReplayFolder = `${Folder}/replays/`;

// Notes each distinct picture the canvas shows, looked at in each animation
// frame shortly after a change (the canvas draws changes at its next
// frame): a short hash of the canvas's pixels.
async function notePictures(page) {
  await page.evaluate(() => {
    window.shownPictures = [];
    let frames = 0;
    const changed = brixelPage.changed;
    brixelPage.changed = function () {
      frames = 3;
      changed.apply(this, arguments);
    };
    const canvas = document.getElementById("screen");
    const look = () => {
      if (frames > 0) {
        frames--;
        const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        const words = new Uint32Array(data.buffer);
        let a = 0x811c9dc5;
        let b = 0;
        for (let i = 0; i < words.length; i++) {
          a = Math.imul(a ^ words[i], 16777619);
          b = (b + words[i] * (i + 1)) | 0;
        }
        const hash = `${(a >>> 0).toString(16)}-${(b >>> 0).toString(16)}`;
        const list = window.shownPictures;
        if (list[list.length - 1] !== hash) {
          list.push(hash);
        }
      }
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
}

function shownPictures(page) {
  return page.evaluate(() => window.shownPictures.slice());
}

const notice = (page) => page.evaluate(() => document.getElementById("notice").textContent);
const ended = (page) => page.evaluate(() => !document.getElementById("end").hidden);

// Waits until the canvas shows exactly the picture want (RGB, 640 x 480).
async function showsLong(page, want, what, timeoutMs) {
  await web.waitFor(what, async () => web.countDifferences(await web.canvasRgb(page), want) === 0, timeoutMs);
}

test("a game's replay downloads, opens through the picker and plays to the game's pictures and results", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("replays");
  const scratch = web.scratchFolder("replay-files");
  try {
    const page = await openGame(session, server.url);
    await notePictures(page);
    // A game alone: pieces moved, turned, let fall a while and dropped.
    await press(page, "ArrowDown");
    await press(page, "Enter");
    const moves = [["ArrowLeft", "ArrowLeft", "ArrowLeft"], ["ArrowRight", "ArrowUp"], ["x", "ArrowRight", "ArrowRight"], []];
    for (let n = 0; n < 12; n++) {
      for (const key of moves[n % moves.length]) {
        await press(page, key);
        await pause(60);
      }
      await pause(200);
      await press(page, "Space");
    }
    await dropUntilOver(page, 179);
    const log = await web.waitFor("the records", async () => (await recordsInPage(page)) || null);
    // The results stay until a key; their picture settles after Game Over.
    await pause(3000);
    const results = await web.canvasRgb(page);
    const played = await shownPictures(page);
    await press(page, "Enter");
    await shows(page, menuOpen, DemoArea, "the menu after the game");

    const replay = await downloadFrom(session, page, "#lastreplay");
    assert.match(replay.name, /^\d{8}-\d{6}-alone\.replay$/);
    const text = replay.bytes.toString("latin1");
    assert.match(text, /^brixel-ai replay 1\ngame alone\nstart \d\d:\d\d:\d\d\.\d\d\n(.*\n)*end \d+ \d+\n$/);
    const file = path.join(scratch, replay.name);
    fs.writeFileSync(file, replay.bytes);

    // Played again, paused on the way by Space, which changes nothing (nor
    // presses the button clicked for it).
    await pickReplay(page, file);
    assert.notEqual(await page.evaluate(() => document.activeElement.id), "openreplay");
    await web.waitFor("the replay", () => page.evaluate(() => window.Module.arguments?.[0] === "--replay"));
    await notePictures(page);
    await pause(1000);
    await press(page, "Space");
    await web.waitFor("the pause", () => isPaused(page));
    await pause(1000);
    await press(page, "Enter");
    await web.waitFor("the replay to go on", async () => !(await isPaused(page)));
    await showsLong(page, results, "the game's results screen", 120000);
    const replayed = await shownPictures(page);
    // The pictures both showed long enough for an animation frame to catch
    // come in the same order, up to the same last field, "Game Over" and
    // results; the replay's pause showed its note between two of them.
    const inOrder = (list) => list.filter((hash, i) => i === 0 || hash !== list[i - 1]);
    const both = inOrder(played.filter((hash) => replayed.includes(hash)));
    assert.deepEqual(inOrder(replayed.filter((hash) => played.includes(hash))), both);
    assert.deepEqual(replayed.slice(-3), played.slice(-3));
    assert.ok(both.length >= 20, `only ${both.length} pictures in common`);
    // Shown, not logged again.
    assert.equal(await recordsInPage(page), log);
    await press(page, "Enter");
    await web.waitFor("the end of the replay", () => ended(page));
    await page.click("#again");
    await shows(page, menuOpen, DemoArea, "the menu after the replay");
    assert.equal(await recordsInPage(page), log);

    // q leaves a replay at once; the picture goes black and Play again offers a game.
    await pickReplay(page, file);
    await web.waitFor("the replay", () => page.evaluate(() => window.Module.arguments?.[0] === "--replay"));
    await pause(1000);
    await press(page, "q");
    await web.waitFor("the replay to end", () => ended(page));
    await page.click("#again");
    await shows(page, menuOpen, DemoArea, "the menu after leaving the replay");
    assert.equal(await recordsInPage(page), log);
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});

test("a file that is no replay this page plays is refused with its notice, the game and the log untouched", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("replay-refused");
  const scratch = web.scratchFolder("replay-refused");
  const good = "brixel-ai replay 1\ngame alone\nstart 12:00:00.00\nk 100 32\nend 300 1\n";
  const cases = [
    ["notes.txt", "Some notes\n", /^Replay not played: notes\.txt: not a replay$/],
    ["cut.replay", good.slice(0, 50), /^Replay not played: cut\.replay: truncated$/],
    ["older.replay", good.replace("replay 1", "replay 3"), /: made by another version of the game \(replay format 3;/],
    ["big.replay", good + "q 300\n".repeat(3 * 1024 * 1024), /: too large \(a replay holds at most 16 MiB/],
    ["-odd name;$(x).replay", "x", /^Replay not played: _odd_name___x_\.replay: not a replay$/],
  ];
  try {
    const page = await openGame(session, server.url);
    await page.evaluate(() => (window.Module.marked = true));
    const before = await recordsInPage(page);
    for (const [name, contents, said] of cases) {
      const file = path.join(scratch, name);
      fs.writeFileSync(file, contents);
      const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#openreplay")]);
      // The picker gives the page the file's own name.
      await chooser.accept([file]);
      const line = await web.waitFor(`the notice for ${name}`, async () => {
        const text = await notice(page);
        return text.startsWith("Replay not played") ? text : null;
      });
      assert.match(line, said);
      // The game that was running runs on, as it was.
      assert.equal(await page.evaluate(() => window.Module.marked && brixelPage.current() === window.Module), true);
      await press(page, "ArrowDown");
      await shows(page, menuDown, DemoArea, `the menu after ${name}`);
      await press(page, "ArrowUp");
      await page.evaluate(() => brixelPage.say(""));
    }
    assert.equal(await recordsInPage(page), before);

    // A game being played is not ended for a replay: the picker does not open.
    await press(page, "ArrowDown");
    await press(page, "Enter");
    await pause(500);
    await page.click("#openreplay");
    assert.match(await notice(page), /^A game is being played: finish it or leave it \(q\) first/);
    assert.equal(await page.evaluate(() => window.Module.marked === true), true);
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});

// Plays a game alone to its end and back to the menu, by which time its
// records and replay are saved.
async function playAloneAndSave(page) {
  const before = await recordsInPage(page);
  await press(page, "ArrowDown");
  await press(page, "Enter");
  await dropUntilOver(page, 179);
  await web.waitFor("the records", async () => (await recordsInPage(page)) !== before);
  await web.waitFor(
    "the menu after the results",
    async () => {
      await press(page, "Enter");
      await pause(300);
      return web.countDifferences(await web.canvasRgb(page), menuOpen, DemoArea) === 0;
    },
    20000,
  );
}

// The replays stored, by key.
async function storedReplays(page) {
  const entries = await storedEntries(page);
  return Object.fromEntries(Object.entries(entries).filter(([key]) => key.startsWith(ReplayFolder)));
}

test("the storage keeps the last 100 replays and leaves others' entries alone; one it refuses is kept for download and stored with the next", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("replays-kept");
  try {
    const page = await web.newPage(session.browser);
    page.problems = [];
    page.on("pageerror", (e) => page.problems.push(e.message));
    await page.evaluateOnNewDocument(refusingStorage, null);
    await page.goto(server.url);
    await shows(page, menuOpen, DemoArea, "the menu");
    // 100 replays of this layout, and older than all of them one of a later
    // layout and one as the IDBFS-era page keeps a file.
    const seeded = {};
    const two = (n) => String(n).padStart(2, "0");
    for (let n = 0; n < 100; n++) {
      const key = `${ReplayFolder}20200101-00${two(Math.floor(n / 60))}${two(n % 60)}-alone.replay`;
      seeded[key] = { layout: 2, text: `replay ${n}\n` };
    }
    const later = { layout: 3, text: "a later build's replay\n" };
    const earlier = { timestamp: 1700000000000, mode: 33188, text: "an earlier build's file\n" };
    const laterKey = `${ReplayFolder}20190101-000000-alone.replay`;
    const earlierKey = `${ReplayFolder}20190101-000001-alone.replay`;
    await putStored(page, { ...seeded, [laterKey]: later, [earlierKey]: earlier });

    await playAloneAndSave(page);
    const first = await downloadFrom(session, page, "#lastreplay");
    let stored = await storedReplays(page);
    const firstKey = `${ReplayFolder}${first.name}`;
    assert.equal(stored[firstKey].contents.text, first.bytes.toString("latin1"));
    assert.deepEqual(stored[laterKey], seededAsStored(later));
    assert.deepEqual(stored[earlierKey], seededAsStored(earlier));
    // The oldest of this layout made room.
    const oldest = Object.keys(seeded)[0];
    assert.equal(stored[oldest], undefined);
    assert.equal(Object.keys(stored).length, 102);

    // Refused: said, and the replay downloads all the same.
    await page.evaluate(() => (window.refusal = "add throws"));
    await pause(1000);
    await playAloneAndSave(page);
    assert.match(
      await noticeOf(page),
      /^Replay not kept in the browser's storage: the page keeps it for download and tries again after the next game \(.*refused for this test.*\)\.$/,
    );
    assert.deepEqual(await storedReplays(page), stored);
    const held = await downloadFrom(session, page, "#lastreplay");
    assert.notEqual(held.name, first.name);
    assert.match(held.bytes.toString("latin1"), /^brixel-ai replay 1\ngame alone\n/);

    // The next game's save stores both; the notice goes.
    await page.evaluate(() => (window.refusal = null));
    await pause(1000);
    await playAloneAndSave(page);
    assert.equal(await noticeOf(page), "");
    const third = await downloadFrom(session, page, "#lastreplay");
    stored = await storedReplays(page);
    assert.equal(stored[`${ReplayFolder}${held.name}`].contents.text, held.bytes.toString("latin1"));
    assert.equal(stored[`${ReplayFolder}${third.name}`].contents.text, third.bytes.toString("latin1"));
    assert.equal(Object.keys(stored).length, 102);
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});
