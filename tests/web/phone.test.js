// A phone held upright (390 x 844, touch, device scale 3) in headless
// Chromium: a tap on a line of the difficulty screen starts that pace, under
// a hint of what the controls do there; against the computer its area stays
// in view beside the player's; the phone vibrates on a piece at rest and a
// cleared row unless its switch is off, which the page remembers; the touch
// help, and the page's words for touch.
"use strict";

const assert = require("node:assert/strict");
const { test } = require("node:test");
const web = require("./browser.js");
const { fieldCells, isPaused, pagePoint, parseRecords, pause, recordsInPage, views } = require("./play.js");
const { checkControls, controlsLayout, leaveResults, openTouchGame, pieceIn, scaleOf, showsMenu, tap, tapPicture } = require(
  "./touch.js",
);

// A box's place on the page, in CSS pixels.
async function boxOf(page, id) {
  return page.evaluate((id) => {
    const e = document.getElementById(id);
    const r = e.getBoundingClientRect();
    return { x: r.x, y: r.y, w: r.width, h: r.height, hidden: e.hidden || r.width === 0, text: e.textContent };
  }, id);
}

test("a tap on a line of the difficulty screen starts that pace, under a hint of what each control does; the computer's area stays in view", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("difficulty");
  try {
    const page = await openTouchGame(session, server.url, 390, 844);
    await tapPicture(page, 100, 154); // "Play Computer!"
    const hint = await web.waitFor("the hint", async () => {
      const box = await boxOf(page, "hint");
      return box.hidden ? null : box;
    });
    for (const words of ["(1)", "(2)", "(3)", "(4)", "(5)", "tap a line"]) {
      assert.ok(hint.text.includes(words), `the hint "${hint.text}" says ${words}`);
    }
    // Over the picture, below its last line.
    const [whole] = await views(page);
    assert.equal(whole.part.join(" "), "0 0 639 479", "the difficulty screen shows the whole picture");
    const r = whole.rect;
    assert.ok(hint.x >= r.x && hint.x + hint.w <= r.x + r.w && hint.y + hint.h <= r.y + r.h, "the hint over the picture");
    assert.ok(hint.y >= pagePoint([whole], 130, 358)[1], "the hint below the last line");

    await tapPicture(page, 200, 204); // "(2) Brixel? Oh yeah, I'm pretty good"
    await web.waitFor("the game", async () => (await views(page)).length === 2);
    assert.ok((await boxOf(page, "hint")).hidden, "the hint gone with the difficulty screen");
    const game = await controlsLayout(page);
    checkControls(game, 1, "390 x 844, against the computer");
    const own = game.views.find((v) => v.id === "screen");
    const other = game.views.find((v) => v.id === "other");
    assert.equal(Math.round(own.rect.w), 390, "the player's area across the whole width");
    assert.ok(195 * scaleOf(own) >= 230, `the player's field ${195 * scaleOf(own)} CSS pixels wide`);
    assert.ok(scaleOf(other) < scaleOf(own) && other.rect.w >= 100, "the computer's area in view, smaller");
    // Beside the player's field, clear of it.
    assert.ok(other.rect.x >= pagePoint([own], 214, 200)[0], "the computer's area clear of the player's field");

    await tap(page, "Back"); // q: the game ends
    const log = await web.waitFor("the records", async () => {
      const text = await recordsInPage(page);
      return / ms\n$/.test(text) ? text : null;
    });
    const records = parseRecords(log);
    assert.deepEqual(
      records.map((r) => [r.name, r.aiLevel]),
      [
        ["Player 1", undefined],
        ["AI", "20"],
      ],
    );
    await leaveResults(page, 0, true);
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});

// The game's seven pieces, and a player that places each where it leaves
// the fewest holes and clears rows: enough to clear rows in a few pieces.
const FieldX = 180; // the field of a game alone

function fits(stack, cells, left, top) {
  return cells.every(([c, r]) => c + left >= 0 && c + left < 12 && r + top < 20 && (r + top < 0 || !stack[c + left][r + top]));
}

// Where cells dropped from column left land, and the stack and rows that
// leaves; null when they do not fit there.
function dropped(stack, cells, left, top) {
  if (!fits(stack, cells, left, top)) {
    return null;
  }
  while (fits(stack, cells, left, top + 1)) {
    top++;
  }
  const next = stack.map((column) => [...column]);
  for (const [c, r] of cells) {
    next[c + left][r + top] = true;
  }
  let rows = 0;
  for (let r = 19; r >= 0; r--) {
    if (next.every((column) => column[r])) {
      rows++;
      for (const column of next) {
        column.splice(r, 1);
        column.unshift(false);
      }
      r++;
    }
  }
  return { stack: next, rows };
}

function rating(result) {
  let holes = 0,
    height = 0,
    bumps = 0,
    last = -1;
  for (const column of result.stack) {
    const top = column.indexOf(true);
    const h = top < 0 ? 0 : 20 - top;
    holes += top < 0 ? 0 : column.slice(top).filter((c) => !c).length;
    height += h;
    bumps += last < 0 ? 0 : Math.abs(h - last);
    last = h;
  }
  return 1000 * result.rows - 60 * holes - 4 * height - 2 * bumps;
}

// The falling piece: the filled cells that are not the stack's, relative
// to its top-left, with that top-left.
async function fallingCells(page, stack) {
  return web.waitFor("the falling piece", async () => {
    const cells = await fieldCells(page, FieldX);
    const own = [];
    for (let c = 0; c < 12; c++) {
      for (let r = 0; r < 20; r++) {
        if (cells[c][r] && !stack[c][r]) {
          own.push([c, r]);
        }
      }
    }
    if (own.length !== 4) {
      return null;
    }
    const left = Math.min(...own.map((p) => p[0])),
      top = Math.min(...own.map((p) => p[1]));
    return { left, top, cells: own.map(([c, r]) => [c - left, r - top]) };
  });
}

// Plays pieces by keys until `rows` rows have cleared; returns the stack.
async function clearRows(page, stack, rows) {
  let cleared = 0;
  for (let piece = 0; cleared < rows; piece++) {
    assert.ok(piece < 40, "no row cleared in 40 pieces");
    // Each of the four turns, as the game turns the piece.
    const turns = [];
    for (let t = 0; t < 4; t++) {
      turns.push(await fallingCells(page, stack));
      await page.keyboard.press("x");
      await pause(40);
    }
    let best = null;
    turns.forEach((turn, t) => {
      for (let left = -3; left < 12; left++) {
        const result = dropped(stack, turn.cells, left, turn.top);
        if (result && (best === null || rating(result) > best.rating)) {
          best = { t, left, result, rating: rating(result) };
        }
      }
    });
    for (let t = 0; t < best.t; t++) {
      await page.keyboard.press("x");
      await pause(40);
    }
    for (let tries = 0; tries < 20; tries++) {
      const now = await fallingCells(page, stack);
      if (now.left === best.left) {
        break;
      }
      await page.keyboard.press(now.left > best.left ? "ArrowLeft" : "ArrowRight");
      await pause(40);
    }
    await page.keyboard.press("Space");
    await pause(150);
    stack = best.result.stack;
    cleared += best.result.rows;
  }
  return stack;
}

// Stands in for the browser's vibration, noting each pattern asked for.
function standInVibration() {
  window.vibrations = [];
  Object.defineProperty(Navigator.prototype, "vibrate", {
    configurable: true,
    value: (pattern) => {
      window.vibrations.push(Array.isArray(pattern) ? pattern : [pattern]);
      return true;
    },
  });
}

test("a phone vibrates as a piece comes to rest and on a cleared row, and not once its switch is off, which the page remembers", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("vibration");
  try {
    const page = await openTouchGame(session, server.url, 390, 844, standInVibration);
    const box = await boxOf(page, "vibratebox");
    assert.ok(!box.hidden, "the Vibrate switch shows");
    assert.equal(await page.evaluate(() => document.getElementById("vibrate").checked), true, "on at first");
    await tapPicture(page, 100, 204); // "Play alone"
    await pieceIn(page, FieldX);
    const empty = Array.from({ length: 12 }, () => Array(20).fill(false));
    let stack = await clearRows(page, empty, 1);
    const felt = await page.evaluate(() => window.vibrations);
    assert.ok(felt.length > 0 && felt.every((p) => p.every((ms) => ms >= 0 && ms <= 200)), JSON.stringify(felt));
    const lock = felt[0];
    assert.ok(felt.some((p) => p.length > 0 && p[0] > lock[0]), `a longer shake for the row: ${JSON.stringify(felt)}`);

    // Off: neither pieces nor rows shake the phone.
    const [x, y] = await page.evaluate(() => {
      const r = document.getElementById("vibrate").getBoundingClientRect();
      return [r.x + r.width / 2, r.y + r.height / 2];
    });
    await page.fingers.tap(x, y);
    await web.waitFor("the switch off", () => page.evaluate(() => !document.getElementById("vibrate").checked));
    await page.evaluate(() => (window.vibrations = []));
    stack = await clearRows(page, stack, 1);
    assert.deepEqual(await page.evaluate(() => window.vibrations), [], "shaken with the switch off");

    // A new visit finds it off.
    await page.reload();
    await showsMenu(page, "the menu again");
    assert.equal(await page.evaluate(() => document.getElementById("vibrate").checked), false, "the switch remembered");
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});

test("played by touch, the page's words say tap: the touch help, the pause's note and the line to play again", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("words");
  try {
    const page = await openTouchGame(session, server.url, 390, 844);
    const link = await boxOf(page, "helplink");
    assert.ok(!link.hidden, "the touch help is offered");
    await page.fingers.tap(link.x + link.w / 2, link.y + link.h / 2);
    const help = await web.waitFor("the help", async () => {
      const box = await boxOf(page, "help");
      return box.hidden ? null : box;
    });
    for (const words of ["Menu", "Difficulty", "Playing", "Drop", "Tap", "Settings"]) {
      assert.ok(help.text.includes(words), `the help says ${words}`);
    }
    await web.waitFor("the pause", () => isPaused(page));
    assert.equal(await page.evaluate(() => document.getElementById("note").textContent), "Paused - tap to go on");
    const close = await page.evaluate(() => {
      const r = document.getElementById("helpclose").getBoundingClientRect();
      return [r.x + r.width / 2, r.y + r.height / 2];
    });
    await page.fingers.tap(close[0], close[1]);
    await web.waitFor("the help closed", async () => (await boxOf(page, "help")).hidden);
    assert.ok(await isPaused(page), "closing the help goes on only at the next tap");
    await tapPicture(page, 100, 404); // ends the pause and chooses nothing
    await web.waitFor("the game to go on", async () => !(await isPaused(page)));
    await pause(400);
    await showsMenu(page, "the menu, its highlight unmoved");

    await tapPicture(page, 100, 404); // "Fine, be that way, leave!"
    const ended = await web.waitFor("the end", async () => {
      const box = await boxOf(page, "end");
      return box.hidden ? null : box;
    });
    assert.match(ended.text, /Tap Play again/);
    assert.doesNotMatch(ended.text, /key|Enter/i);
    const again = await page.evaluate(() => {
      const r = document.getElementById("again").getBoundingClientRect();
      return [r.x + r.width / 2, r.y + r.height / 2];
    });
    await page.fingers.tap(again[0], again[1]);
    await showsMenu(page, "the menu played again");
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});
