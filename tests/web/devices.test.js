// The browser page on phones, tablets and desktops, in headless Chromium:
// played by taps alone, by two players each on their own controls, by two
// held keys and by game pads; no gesture moves the page; a hidden tab
// pauses.
"use strict";

const assert = require("node:assert/strict");
const { test } = require("node:test");
const web = require("./browser.js");
const {
  DemoArea,
  fallingPiece,
  fieldCells,
  isPaused,
  menuDown,
  menuOpen,
  openGame,
  pause,
  press,
  recordsInPage,
  shows,
  showsScaledMenu,
  views,
} = require("./play.js");
const {
  Labels,
  checkControls,
  controlAt,
  controlsLayout,
  fieldShown,
  leaveResults,
  openTouchGame,
  overlap,
  pieceIn,
  scaleOf,
  showsMenu,
  tap,
  tapPicture,
} = require("./touch.js");

// The longest kind of notice, a refused save with the browser's reason: it
// wraps, all of it on the screen, clear of the picture and the controls,
// which stay as checkControls wants them.
const LongNotice =
  "Results.txt not saved: the page keeps the records and tries again after the next game " +
  "(UnknownError: the browser's storage failed to write the records because of an internal error).";
async function checkLongNotice(page, where) {
  await page.evaluate((text) => brixelPage.say(text), LongNotice);
  const layout = await controlsLayout(page);
  const { notice, viewport } = layout;
  assert.ok(!notice.cut, `${where}: the notice is cut`);
  const onScreen = notice.x >= 0 && notice.y >= 0 && notice.x + notice.w <= viewport[0] && notice.y + notice.h <= viewport[1];
  assert.ok(onScreen, `${where}: the notice is off the screen`);
  for (const v of layout.views) {
    assert.ok(!overlap(notice, v.rect), `${where}: the notice covers the ${v.id} view`);
  }
  for (const c of layout.controls) {
    assert.ok(!overlap(notice, c), `${where}: the notice covers "${c.label}"`);
  }
  checkControls(layout, 1, `${where}, a long notice`);
  await page.evaluate(() => brixelPage.say(""));
}

// What a page's gestures could have changed.
async function pagePlace(page) {
  return page.evaluate(() => ({
    href: location.href,
    same: window.sameDocument === true,
    scroll: [window.scrollX, window.scrollY, document.scrollingElement.scrollTop],
    viewport: [visualViewport.scale, visualViewport.pageLeft, visualViewport.pageTop],
    selected: String(window.getSelection()),
  }));
}

test("on a phone upright the menu's entries and a game's own area fill the width above the controls, no gesture moves the page, and taps alone play a game to its end", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("phone");
  try {
    const page = await openTouchGame(session, server.url, 390, 844);
    const menu = await controlsLayout(page);
    checkControls(menu, 1, "390 x 844, the menu");
    const entries = menu.views.find((v) => v.id === "screen");
    const demo = menu.views.find((v) => v.id === "other");
    assert.ok(scaleOf(entries) >= 1.2, `the entries at ${scaleOf(entries)} CSS pixels a pixel`);
    assert.ok(demo && scaleOf(demo) < scaleOf(entries) && demo.rect.w >= 100, "the demonstration in view, smaller");
    assert.ok(menu.controls.every((c) => c.y >= entries.rect.y + entries.rect.h), "the controls below the entries");
    await checkLongNotice(page, "390 x 844");

    await page.evaluate(() => {
      window.sameDocument = true;
      window.menusOpened = 0;
      document.addEventListener("contextmenu", (e) => (window.menusOpened += e.defaultPrevented ? 0 : 1));
    });
    const before = await pagePlace(page);
    const f = page.fingers;
    await f.swipe(1, [350, 150], [20, 160]); // across the picture
    await f.swipe(1, [2, 400], [300, 400]); // in from the left edge, as a back gesture
    await f.swipe(1, [200, 5], [200, 700]); // down from the top, as a pull to refresh
    await f.swipe(1, [200, 800], [200, 100]); // up over the controls' area
    await f.pinch([200, 150]); // over the picture
    await f.pinch([200, 560]); // over the controls
    for (let i = 0; i < 2; i++) {
      await f.put(1, 380, 90); // a double tap, beside the entries
      await f.lift(1);
    }
    await f.put(1, 380, 120); // a long press on the picture
    await pause(1200);
    await f.lift(1);
    assert.deepEqual(await pagePlace(page), before);
    assert.equal(await page.evaluate(() => window.menusOpened), 0, "a menu opened");
    await showsMenu(page, "the menu after the gestures");

    // A tap on "Play alone" in the picture starts a game alone: the
    // player's own area across the screen, its field more than 230 CSS
    // pixels wide, the controls below it.
    await tapPicture(page, 100, 204);
    await web.waitFor("the game", () => fieldShown(page, 179));
    const game = await controlsLayout(page);
    checkControls(game, 1, "390 x 844, a game alone");
    const own = game.views.find((v) => v.id === "screen");
    assert.equal(game.views.length, 1, "a game alone shows the player's area alone");
    assert.equal(Math.round(own.rect.w), 390, "the player's area across the whole width");
    const cell = [16 * scaleOf(own), (20 * own.rect.h) / (own.part[3] - own.part[1] + 1)];
    assert.ok(cell[0] >= 19.2 && cell[1] >= 24, `cells of ${cell} CSS pixels`);
    assert.ok(195 * scaleOf(own) >= 230, `a field ${195 * scaleOf(own)} CSS pixels wide`);
    assert.ok(game.controls.every((c) => c.y >= own.rect.y + own.rect.h), "the controls below the player's area");

    // Drop held for 600 ms drops one piece: the next one waits at the top.
    await pieceIn(page, 180);
    const [dx, dy] = await controlAt(page, "Drop");
    await f.put(1, dx, dy);
    await pause(600);
    await f.lift(1);
    await pause(300);
    const landed = (await fieldCells(page, 180)).reduce((n, column) => n + column.slice(10).filter(Boolean).length, 0);
    assert.equal(landed, 4, "cells at the bottom after a long press of Drop");

    // One finger holds Left while another turns the piece.
    const first = await pieceIn(page, 180);
    const [lx, ly] = await controlAt(page, "Left");
    const [tx, ty] = await controlAt(page, "Turn clockwise");
    await f.put(1, lx, ly);
    await f.put(2, tx, ty);
    await f.lift(2);
    await web.waitFor("the piece at the left wall", async () => (await fallingPiece(page, 180)).left === 0);
    await f.lift(1);
    if (first.shape !== "0,0 0,1 1,0 1,1") {
      assert.notEqual((await fallingPiece(page, 180)).shape, first.shape, "the piece turned");
    }
    // The back button takes the page's own entry in the history: the game
    // pauses, saying a tap goes on, and the page stays.
    await page.evaluate(() => history.back());
    await web.waitFor("the pause", () => isPaused(page));
    assert.equal(await page.evaluate(() => document.getElementById("note").textContent), "Paused - tap to go on");
    assert.equal(await page.evaluate(() => location.href), before.href);
    await tap(page, "Drop"); // ends the pause, and drops nothing
    await web.waitFor("the game to go on", async () => !(await isPaused(page)));

    const end = Date.now() + 60000;
    while (await fieldShown(page, 179)) {
      assert.ok(Date.now() < end, "the game did not end");
      await tap(page, "Drop");
    }
    const log = await web.waitFor("the record", async () => (await recordsInPage(page)) || null);
    assert.match(log, /^\nPlayer\nTotal Lines : \d+\n/);
    // Game Over and the results show the whole picture; a tap on it goes on.
    await web.waitFor("the whole picture", async () => (await views(page))[0].part.join(" ") === "0 0 639 479");
    await leaveResults(page, 0, true);
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});

test("held sideways, a phone shows the player's own area as high as the screen between the controls; a tablet shows the whole picture and gives each player their own", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("tablet");
  try {
    const phone = await openTouchGame(session, server.url, 844, 390);
    phone.setDefaultTimeout(10000);
    const sideways = await controlsLayout(phone);
    checkControls(sideways, 1, "844 x 390, the menu");
    await checkLongNotice(phone, "844 x 390");
    const sides = (layout, where) => {
      const left = Math.min(...layout.views.map((v) => v.rect.x));
      const right = Math.max(...layout.views.map((v) => v.rect.x + v.rect.w));
      for (const c of layout.controls) {
        const dpad = ["Up", "Down", "Left", "Right"].includes(c.label);
        assert.ok(dpad ? c.x + c.w <= left : c.x >= right, `${where}: "${c.label}" on its side of the picture`);
      }
    };
    sides(sideways, "the menu");
    const entries = sideways.views.find((v) => v.id === "screen");
    // Against the computer, by taps: the player's area as high as the
    // screen, the computer's beside it, smaller.
    await tapPicture(phone, 100, 154);
    await web.waitFor("the difficulty screen", async () => (await views(phone))[0].part.join(" ") === "0 0 639 479");
    await tapPicture(phone, 200, 154);
    await web.waitFor("the game", async () => (await views(phone)).length === 2);
    const game = await controlsLayout(phone);
    checkControls(game, 1, "844 x 390, against the computer");
    sides(game, "against the computer");
    const own = game.views.find((v) => v.id === "screen");
    const other = game.views.find((v) => v.id === "other");
    assert.ok(own.rect.h >= 388, `the player's area ${own.rect.h} CSS pixels high`);
    assert.ok(other.rect.x >= own.rect.x + own.rect.w, "the computer's area beside the player's");
    assert.ok(scaleOf(other) < scaleOf(own), "the computer's area smaller");
    assert.ok(scaleOf(entries) >= scaleOf(own), "the menu's entries at least as large as the player's area");
    await phone.close();

    const page = await openTouchGame(session, server.url, 1024, 768);
    const whole = async () => (await views(page)).map((v) => v.part.join(" ")).join();
    assert.equal(await whole(), "0 0 639 479", "the tablet's menu shows the whole picture");
    checkControls(await controlsLayout(page), 1, "1024 x 768, the menu");
    await tap(page, "Down");
    await tap(page, "Start");
    await pieceIn(page, 180);
    assert.equal(await whole(), "0 0 639 479", "a game alone on the tablet shows the whole picture");
    await tap(page, "Back");
    await leaveResults(page, 0);
    await tap(page, "Down");
    await tap(page, "Down");
    await tap(page, "Start");
    await web.waitFor("two sets of controls", async () => (await controlsLayout(page)).controls.length === 2 * Labels.length);
    checkControls(await controlsLayout(page), 2, "1024 x 768, two players");
    await pieceIn(page, 20);
    await pieceIn(page, 330);
    // Each player holds a direction on their own set, at once.
    const [lx, ly] = await controlAt(page, "Left", 0);
    const [rx, ry] = await controlAt(page, "Right", 1);
    await page.fingers.put(1, lx, ly);
    await page.fingers.put(2, rx, ry);
    await web.waitFor("both pieces at their walls", async () => {
      const [left, right] = [await fallingPiece(page, 20), await fallingPiece(page, 330)];
      return left.left === 0 && right.right === 11;
    });
    await page.fingers.lift(1);
    await page.fingers.lift(2);
    await tap(page, "Back", 1); // q: the game ends
    const log = await web.waitFor("the records", async () => /Player 2/.test(await recordsInPage(page)) && recordsInPage(page));
    assert.match(log, /\nPlayer 1( - \w+!)?\n[^]*\nPlayer 2( - \w+!)?\n/);
    await leaveResults(page, 0);
    checkControls(await controlsLayout(page), 1, "1024 x 768, the menu again");
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});

test("without touch no controls show, and two players holding keys both move", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("keys");
  try {
    const page = await openGame(session, server.url);
    assert.equal((await controlsLayout(page)).controls.length, 0);
    await press(page, "ArrowDown", 2);
    await press(page, "Enter");
    await pieceIn(page, 20);
    await pieceIn(page, 330);
    await page.keyboard.down("a");
    await page.keyboard.down("ArrowRight");
    await web.waitFor("both pieces at their walls", async () => {
      const [left, right] = [await fallingPiece(page, 20), await fallingPiece(page, 330)];
      return left.left === 0 && right.right === 11;
    });
    await page.keyboard.up("a");
    await page.keyboard.up("ArrowRight");
    assert.equal((await controlsLayout(page)).controls.length, 0);
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});

// A page-side stand-in for the browser's pads: navigator.getGamepads()
// gives window.pads, which the check changes. It counts the times a hidden
// page asks: a browser asked while the page is hidden goes on looking for
// pads hundreds of times a second.
function standInPads() {
  const blank = () => ({
    connected: true,
    mapping: "standard",
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })),
    axes: [0, 0, 0, 0],
  });
  window.pads = [];
  window.askedHidden = 0;
  Object.defineProperty(Navigator.prototype, "getGamepads", {
    value: () => {
      window.askedHidden += document.hidden ? 1 : 0;
      return window.pads;
    },
  });
  window.plugPad = (n) => {
    window.pads[n] = blank();
    window.dispatchEvent(new Event("gamepadconnected"));
  };
  window.unplugPad = (n) => {
    window.pads[n] = null;
    window.dispatchEvent(new Event("gamepaddisconnected"));
  };
}

test("game pads play as in the window: hot-plugged, the first pad the left player, Start pausing", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("pads");
  try {
    const page = await web.newPage(session.browser);
    page.problems = [];
    page.on("pageerror", (e) => page.problems.push(e.message));
    await page.evaluateOnNewDocument(standInPads);
    await page.goto(server.url);
    await shows(page, menuOpen, DemoArea, "the menu");
    const button = async (n, b, down) => {
      await page.evaluate((n, b, down) => (window.pads[n].buttons[b].pressed = down), n, b, down);
      await pause(100); // the page reads pads at each frame
    };
    const push = async (n, b) => {
      await button(n, b, true);
      await button(n, b, false);
    };
    await page.evaluate(() => window.plugPad(0));
    await push(0, 13); // D-pad down
    await shows(page, menuDown, DemoArea, "the menu after D-pad down");
    await push(0, 0); // A: Enter, "Play alone"
    await web.waitFor("the game", () => fieldShown(page, 179));
    const first = await pieceIn(page, 180);
    await page.evaluate(() => (window.pads[0].axes[0] = -1)); // the stick to the left
    await web.waitFor("the piece at the left wall", async () => (await fallingPiece(page, 180)).left === 0);
    await page.evaluate(() => (window.pads[0].axes[0] = 0));
    await push(0, 9); // Start pauses
    await web.waitFor("the pause", () => isPaused(page));
    await push(0, 0); // any button goes on, and turns nothing
    await web.waitFor("the game to go on", async () => !(await isPaused(page)));
    assert.equal((await fallingPiece(page, 180)).shape, first.shape);
    // Hidden, the page pauses; shown again, a pad's button ends the pause.
    const other = await session.browser.newPage();
    await other.bringToFront();
    await web.waitFor("the pause of a hidden tab", () => isPaused(page));
    await pause(500);
    await other.close();
    await page.bringToFront();
    await push(0, 0);
    await web.waitFor("the game to go on once shown", async () => !(await isPaused(page)));
    await push(0, 8); // Back: q
    await web.waitFor("the record", async () => (await recordsInPage(page)) || null);
    await web.waitFor("the menu after the results", async () => {
      await push(0, 2); // X, which the menu does not use
      return web.countDifferences(await web.canvasRgb(page), menuOpen, DemoArea) === 0;
    });

    // Two players: the first pad plays the left, one plugged in later the
    // right; a pad pulled out lets go of what it held.
    await push(0, 13);
    await push(0, 13);
    await push(0, 0);
    await pieceIn(page, 20);
    await page.evaluate(() => window.plugPad(1));
    await pieceIn(page, 330);
    await button(0, 14, true); // left
    await button(1, 15, true); // right
    await web.waitFor("both pieces at their walls", async () => {
      const [left, right] = [await fallingPiece(page, 20), await fallingPiece(page, 330)];
      return left.left === 0 && right.right === 11;
    });
    await page.evaluate(() => window.unplugPad(1));
    await button(0, 14, false);
    await push(0, 8);
    await web.waitFor("the records", async () => /Player 2/.test(await recordsInPage(page)));
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});

test("a hidden tab pauses everything, shows the window's note, and the next key goes on without reaching the game", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("hidden");
  try {
    const page = await openGame(session, server.url);
    const hide = async () => {
      const other = await session.browser.newPage();
      await other.bringToFront();
      await web.waitFor("the tab hidden", async () => (await page.evaluate(() => document.visibilityState)) === "hidden");
      await other.close();
      await page.bringToFront();
    };
    await hide();
    await showsScaledMenu(page, "the paused menu", true);
    await press(page, "ArrowDown"); // ends the pause only
    await showsScaledMenu(page, "the menu going on");
    await shows(page, menuOpen, DemoArea, "the menu, its highlight unmoved");

    await press(page, "ArrowDown");
    await press(page, "Enter");
    const first = await pieceIn(page, 180);
    await hide();
    assert.ok(await isPaused(page));
    const held = await fieldCells(page, 180);
    await pause(2500); // a piece at level 1 falls a row each second
    assert.deepEqual(await fieldCells(page, 180), held, "the game went on while paused");
    await press(page, "ArrowLeft");
    await web.waitFor("the game to go on", async () => !(await isPaused(page)));
    await web.waitFor("the piece to fall on", async () => JSON.stringify(await fieldCells(page, 180)) !== JSON.stringify(held));
    assert.equal((await fallingPiece(page, 180)).left, first.left, "the key that ended the pause moved the piece");

    // A page opened behind another tab starts paused, and leaves the pads
    // alone until shown.
    const behind = await web.newPage(session.browser);
    behind.problems = [];
    behind.on("pageerror", (e) => behind.problems.push(e.message));
    await behind.evaluateOnNewDocument(standInPads);
    const front = await session.browser.newPage();
    await front.bringToFront();
    await behind.goto(server.url);
    await web.waitFor("the page opened behind to pause", () => isPaused(behind));
    assert.equal(await behind.evaluate(() => window.askedHidden), 0, "the page asked for pads while hidden");
    await front.close();
    await behind.bringToFront();
    await showsScaledMenu(behind, "the menu opened behind, paused", true);
    await press(behind, "ArrowDown"); // ends the pause only
    await showsScaledMenu(behind, "the menu opened behind going on");
    await shows(behind, menuOpen, DemoArea, "the menu opened behind, its highlight unmoved");
    assert.deepEqual(behind.problems, []);
    await behind.close();
    await page.bringToFront();

    // Losing focus pauses too.
    await page.evaluate(() => window.dispatchEvent(new Event("blur")));
    await web.waitFor("the pause", () => isPaused(page));
    await press(page, "Enter");
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});
