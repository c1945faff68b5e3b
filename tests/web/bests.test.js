// The best results in the page: its Results button and F3 show the desktop's
// screen for the page's own log, a whole key goes back to the menu and the
// log stays as it was; a game that beats a best has the desktop's note over
// its results.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { test } = require("node:test");
const web = require("./browser.js");

const { buildTool, scratch, DemoArea, twinPicture, menuOpen, shows, press, openGame, recordsInPage } = require("./play.js");

const LogPath = "/home/web_user/Results.txt";

// Puts text in the browser's storage as the page's stored log, then opens
// the page anew, which loads it.
async function storeLog(page, text) {
  await page.evaluate(
    (key, latin1) =>
      new Promise((done, fail) => {
        const bytes = Uint8Array.from(latin1, (c) => c.charCodeAt(0));
        const request = indexedDB.open("/home/web_user");
        request.onsuccess = () => {
          const db = request.result;
          const transaction = db.transaction(["FILE_DATA"], "readwrite");
          transaction.objectStore("FILE_DATA").put({ timestamp: new Date(), mode: 33188, contents: bytes }, key);
          transaction.oncomplete = () => {
            db.close();
            done();
          };
          transaction.onabort = () => fail(transaction.error);
        };
        request.onerror = () => fail(request.error);
      }),
    LogPath,
    text,
  );
  await page.reload();
  await shows(page, menuOpen, DemoArea, "the menu after a reload");
  assert.equal(await recordsInPage(page), text);
}

test("the Results button and F3 show the desktop's best results of the page's log and a whole key goes back", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("bests");
  try {
    const page = await openGame(session, server.url);
    const folder = fs.mkdtempSync(path.join(scratch, "bests-"));
    const want = twinPicture("bests.png", buildTool("bests_snapshot"), ["make", "1000", "77"], folder);
    const log = fs.readFileSync(path.join(folder, "Results.txt"), "latin1");
    await storeLog(page, log);
    await page.evaluate(() => {
      window.keptByBrowser = [];
      window.addEventListener("keydown", (e) => window.keptByBrowser.push([e.key, !e.defaultPrevented]));
    });

    assert.equal(await page.$eval("#results", (b) => b.disabled), false);
    await page.click("#results");
    await shows(page, want, null, "the best results after the Results button");
    await page.click("#results");
    await shows(page, menuOpen, DemoArea, "the menu after the Results button again");

    await press(page, "F3");
    await shows(page, want, null, "the best results after F3");
    // An arrow's second byte does not reach the menu: the first entry
    // stays highlighted.
    await press(page, "ArrowDown");
    await shows(page, menuOpen, DemoArea, "the menu after a key");
    assert.deepEqual(await page.evaluate(() => window.keptByBrowser), [
      ["F3", false],
      ["ArrowDown", false],
    ]);
    assert.equal(await recordsInPage(page), log, "the page's log changed");

    // Once the game has ended the button has nothing to open.
    await press(page, "q");
    await web.waitFor("the end", () => page.$eval("#end", (e) => !e.hidden));
    assert.equal(await page.$eval("#results", (b) => b.disabled), true);
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});

test("a game that beats a best of the page's log has the desktop's note over its results until the key", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("best-note");
  try {
    const page = await openGame(session, server.url);
    // A game alone that never reached level 1: one ended at once does.
    const old = "\nPlayer\nTotal Lines : 0\nFinal Score : 0\nFinal Level : 0\nPieces Placed : 3\n";
    await storeLog(page, old);
    const folder = fs.mkdtempSync(path.join(scratch, "note-"));
    fs.writeFileSync(path.join(folder, "Results.txt"), old, "latin1");
    const want = twinPicture("note.png", buildTool("results_snapshot"), ["alone", "0", "0", "1", "0", "note"], folder);

    await press(page, "ArrowDown");
    await press(page, "Enter");
    await press(page, "q");
    await shows(page, want, null, "the results with the desktop's note");
    await press(page, "Enter");
    await shows(page, menuOpen, DemoArea, "the menu without the note");
    assert.equal(await recordsInPage(page), fs.readFileSync(path.join(folder, "Results.txt"), "latin1"));
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});
