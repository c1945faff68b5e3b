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
} = require("./play.js");

const Labels = ["Up", "Down", "Left", "Right", "Turn clockwise", "Turn anticlockwise", "Drop", "Start", "Back"];

// A page on a touch screen of this size, its menu showing.
async function openTouchGame(session, url, width, height) {
  const page = await session.browser.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  page.problems = problems;
  await page.emulate({
    viewport: { width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: width > height },
    userAgent: await session.browser.userAgent(),
  });
  await page.goto(url);
  await showsScaledMenu(page, `the menu at ${width} x ${height}`);
  page.fingers = new Fingers(await page.createCDPSession());
  return page;
}

// Fingers on the touch screen, each put down and lifted on its own, as
// several fingers at once are.
class Fingers {
  constructor(cdp) {
    this.cdp = cdp;
    this.down = new Map();
  }
  points() {
    return [...this.down].map(([id, [x, y]]) => ({ id, x, y, radiusX: 4, radiusY: 4 }));
  }
  async put(id, x, y) {
    this.down.set(id, [x, y]);
    await this.cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: this.points() });
  }
  async move(id, x, y) {
    this.down.set(id, [x, y]);
    await this.cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: this.points() });
  }
  // Chromium lifts the points an end names, the others staying down.
  async lift(id) {
    const [x, y] = this.down.get(id);
    this.down.delete(id);
    await this.cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [{ id, x, y }] });
  }
  // Two fingers spread apart around a point, as to zoom in.
  async pinch(at) {
    await this.put(1, at[0] - 20, at[1]);
    await this.put(2, at[0] + 20, at[1]);
    for (let i = 1; i <= 10; i++) {
      this.down.set(1, [at[0] - 20 - 15 * i, at[1]]);
      await this.move(2, at[0] + 20 + 15 * i, at[1]);
    }
    await this.lift(1);
    await this.lift(2);
  }
  async swipe(id, from, to, steps = 8) {
    await this.put(id, from[0], from[1]);
    for (let i = 1; i <= steps; i++) {
      await this.move(id, from[0] + ((to[0] - from[0]) * i) / steps, from[1] + ((to[1] - from[1]) * i) / steps);
    }
    await this.lift(id);
  }
}

// The middle of the visible control with this label in set `set`.
async function controlAt(page, label, set = 0) {
  const at = await page.evaluate(
    (label, set) => {
      const button = [...document.querySelectorAll(`[data-set="${set}"] button[aria-label="${label}"]`)].find(
        (b) => !b.closest("[hidden]"),
      );
      if (!button) {
        return null;
      }
      const r = button.getBoundingClientRect();
      return [r.x + r.width / 2, r.y + r.height / 2];
    },
    label,
    set,
  );
  assert.ok(at, `no visible "${label}" control in set ${set}`);
  return at;
}

async function tap(page, label, set = 0) {
  const [x, y] = await controlAt(page, label, set);
  await page.fingers.put(1, x, y);
  await page.fingers.lift(1);
  await pause(30);
}

// The visible controls, the canvas and the viewport, in CSS pixels.
async function controlsLayout(page) {
  return page.evaluate(() => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height };
    };
    const controls = [...document.querySelectorAll("button[aria-label]")]
      .filter((b) => !b.closest("[hidden]"))
      .map((b) => ({ label: b.getAttribute("aria-label"), set: b.parentNode.dataset.set, ...box(b) }));
    const notice = document.getElementById("notice");
    return {
      controls,
      notice: { ...box(notice), cut: notice.scrollHeight > notice.clientHeight || notice.scrollWidth > notice.clientWidth },
      picture: box(document.getElementById("screen")),
      viewport: [document.documentElement.clientWidth, document.documentElement.clientHeight],
    };
  });
}

function overlap(a, b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Every control of each set once, fingertip-sized, on the screen, clear of
// the picture and of each other; each set on its own half of the screen.
function checkControls(layout, sets, where) {
  const { controls, picture, viewport } = layout;
  assert.equal(controls.length, Labels.length * sets, `${where}: controls shown`);
  for (let set = 0; set < sets; set++) {
    const own = controls.filter((c) => c.set === String(set));
    assert.deepEqual(own.map((c) => c.label).sort(), [...Labels].sort(), `${where}: set ${set}`);
    if (sets === 2) {
      const half = set === 0 ? (c) => c.x + c.w <= viewport[0] / 2 : (c) => c.x >= viewport[0] / 2;
      assert.ok(own.every(half), `${where}: set ${set} on its own side`);
    }
  }
  for (const c of controls) {
    const what = `${where}: "${c.label}" of set ${c.set}`;
    assert.ok(c.w >= 48 && c.h >= 48, `${what} is ${c.w} x ${c.h}`);
    assert.ok(c.x >= 0 && c.y >= 0 && c.x + c.w <= viewport[0] && c.y + c.h <= viewport[1], `${what} is off the screen`);
    assert.ok(!overlap(c, picture), `${what} covers the picture`);
    for (const other of controls) {
      assert.ok(other === c || !overlap(c, other), `${what} overlaps "${other.label}"`);
    }
  }
}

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
  assert.ok(!overlap(notice, layout.picture), `${where}: the notice covers the picture`);
  for (const c of layout.controls) {
    assert.ok(!overlap(notice, c), `${where}: the notice covers "${c.label}"`);
  }
  checkControls(layout, 1, `${where}, a long notice`);
  await page.evaluate(() => brixelPage.say(""));
}

// Whether a field's green border (at x = fieldX) shows at y = 200, at any
// scale: the border is one pixel wide, so a few around its place are read.
async function fieldShown(page, fieldX) {
  return page.evaluate((fieldX) => {
    const canvas = document.getElementById("screen");
    const m = canvas.width / 640;
    const x0 = Math.max(0, Math.floor(fieldX * m) - 3);
    const data = canvas.getContext("2d").getImageData(x0, Math.floor(200 * m), 8, 1).data;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] === 0x55 && data[i + 1] === 0xff && data[i + 2] === 0x55) {
        return true;
      }
    }
    return false;
  }, fieldX);
}

// The piece falling in a field, once one shows near the top.
async function pieceIn(page, fieldX) {
  return web.waitFor("a falling piece", async () => {
    const cells = await fieldCells(page, fieldX);
    const any = cells.some((column) => column.slice(0, 10).some((c) => c));
    return any ? fallingPiece(page, fieldX) : null;
  });
}

// Game Over shows a while, then the results, which any control leaves: taps
// Turn anticlockwise, which the menu does not use, until the menu shows.
async function leaveResults(page, set) {
  await web.waitFor(
    "the menu after the results",
    async () => {
      await tap(page, "Turn anticlockwise", set);
      await pause(300);
      return showsMenuNow(page);
    },
    15000,
  );
}

async function showsMenuNow(page) {
  try {
    await showsScaledMenu(page, "the menu", false, 1);
    return true;
  } catch (e) {
    return false;
  }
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

test("on a phone every control shows, no gesture moves the page, and taps alone play a game to its end", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("phone");
  try {
    const page = await openTouchGame(session, server.url, 390, 844);
    checkControls(await controlsLayout(page), 1, "390 x 844");
    const layout = await controlsLayout(page);
    assert.ok(layout.controls.every((c) => c.y >= layout.picture.y + layout.picture.h), "the controls below the picture");
    assert.equal(layout.picture.w, 390, "the picture across the whole width");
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
      await f.put(1, 100, 100); // a double tap
      await f.lift(1);
    }
    await f.put(1, 150, 120); // a long press on the picture
    await pause(1200);
    await f.lift(1);
    assert.deepEqual(await pagePlace(page), before);
    assert.equal(await page.evaluate(() => window.menusOpened), 0, "a menu opened");
    await showsScaledMenu(page, "the menu after the gestures");

    // The menu: Down moves to "Play alone", Start chooses it.
    await tap(page, "Down");
    await tap(page, "Start");
    await web.waitFor("the game", () => fieldShown(page, 179));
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
    // pauses and the page stays.
    await page.evaluate(() => history.back());
    await web.waitFor("the pause", () => isPaused(page));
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
    await leaveResults(page, 0);
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});

test("held sideways, a phone has the controls at both sides; a tablet gives each player their own", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("tablet");
  try {
    const phone = await openTouchGame(session, server.url, 844, 390);
    const sideways = await controlsLayout(phone);
    checkControls(sideways, 1, "844 x 390");
    await checkLongNotice(phone, "844 x 390");
    const right = sideways.picture.x + sideways.picture.w;
    for (const c of sideways.controls) {
      const dpad = ["Up", "Down", "Left", "Right"].includes(c.label);
      assert.ok(dpad ? c.x + c.w <= sideways.picture.x : c.x >= right, `"${c.label}" on its side of the picture`);
    }
    await phone.close();

    const page = await openTouchGame(session, server.url, 1024, 768);
    checkControls(await controlsLayout(page), 1, "1024 x 768, the menu");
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
    const log = await web.waitFor("the records", async () => (await recordsInPage(page)) || null);
    assert.match(log, /^\nPlayer 1( - \w+!)?\n[^]*\nPlayer 2( - \w+!)?\n/);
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
