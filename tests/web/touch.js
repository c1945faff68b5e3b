// What the checks of the page on touch screens share: a page on a phone or
// a tablet, fingers on it, its controls and views laid out, and playing by
// taps.
"use strict";

const assert = require("node:assert/strict");
const web = require("./browser.js");
const { fallingPiece, fieldCells, pagePoint, pause, pictureRgb, showsMenuParts, showsScaledMenu, views } = require("./play.js");

const Labels = ["Up", "Down", "Left", "Right", "Turn clockwise", "Turn anticlockwise", "Drop", "Start", "Back"];

// A phone's shorter side is below 600 CSS pixels: its page shows the parts
// of the menu and of a game on their own.
function isPhone(width, height) {
  return Math.min(width, height) < 600;
}

// Waits for the menu as this page shows it: its parts on a phone, the
// whole picture elsewhere.
async function showsMenu(page, what, timeoutMs = 10000) {
  const [w, h] = await page.evaluate(() => [document.documentElement.clientWidth, document.documentElement.clientHeight]);
  if (isPhone(w, h)) {
    return showsMenuParts(page, what, timeoutMs);
  }
  return showsScaledMenu(page, what, false, timeoutMs);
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
  async tap(x, y) {
    await this.put(9, x, y);
    await this.lift(9);
    await pause(30);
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

// A page on a touch screen of this size (device scale 3), its menu
// showing; setUp runs in the page before its own script.
async function openTouchGame(session, url, width, height, setUp = null) {
  const page = await session.browser.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  page.problems = problems;
  await page.emulate({
    viewport: { width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: width > height },
    userAgent: await session.browser.userAgent(),
  });
  if (setUp) {
    await page.evaluateOnNewDocument(setUp);
  }
  await page.goto(url);
  await showsMenu(page, `the menu at ${width} x ${height}`);
  page.fingers = new Fingers(await page.createCDPSession());
  return page;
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

// A tap on picture pixel (x, y) where the page shows it.
async function tapPicture(page, x, y) {
  const at = pagePoint(await views(page), x, y);
  assert.ok(at, `the page does not show the picture's ${x}, ${y}`);
  await page.fingers.tap(at[0], at[1]);
}

// The visible controls, the views of the picture and the viewport, in CSS
// pixels; picture is the first view's box.
async function controlsLayout(page) {
  const shown = await views(page);
  const layout = await page.evaluate(() => {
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
      viewport: [document.documentElement.clientWidth, document.documentElement.clientHeight],
    };
  });
  return { ...layout, views: shown, picture: shown[0].rect };
}

function overlap(a, b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Every control of each set once, fingertip-sized, on the screen, clear of
// every view of the picture and of each other; each set on its own half of
// the screen.
function checkControls(layout, sets, where) {
  const { controls, views, viewport } = layout;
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
    for (const v of views) {
      assert.ok(!overlap(c, v.rect), `${what} covers the ${v.id} view`);
    }
    for (const other of controls) {
      assert.ok(other === c || !overlap(c, other), `${what} overlaps "${other.label}"`);
    }
  }
  for (const v of views) {
    const r = v.rect;
    assert.ok(r.x >= -0.5 && r.y >= -0.5 && r.x + r.w <= viewport[0] + 0.5 && r.y + r.h <= viewport[1] + 0.5, `${where}: the ${v.id} view is off the screen`);
  }
}

// CSS pixels a picture pixel in a view.
function scaleOf(view) {
  return view.rect.w / (view.part[2] - view.part[0] + 1);
}

// Whether a field's green border (at x = fieldX) shows at y = 200, at any
// scale, in whichever view shows it.
async function fieldShown(page, fieldX) {
  const rgb = await pictureRgb(page, [[fieldX, 200]]);
  return rgb[0] !== null && rgb[0][0] === 0x55 && rgb[0][1] === 0xff && rgb[0][2] === 0x55;
}

// The piece falling in a field, once one shows near the top.
async function pieceIn(page, fieldX) {
  return web.waitFor("a falling piece", async () => {
    const cells = await fieldCells(page, fieldX);
    const any = cells.some((column) => column.slice(0, 10).some((c) => c));
    return any ? fallingPiece(page, fieldX) : null;
  });
}

async function showsMenuNow(page) {
  try {
    await showsMenu(page, "the menu", 1);
    return true;
  } catch (e) {
    return false;
  }
}

// Game Over shows a while, then the results, which any control leaves: taps
// Turn anticlockwise, which the menu does not use, until the menu shows;
// with picture set, taps the picture instead.
async function leaveResults(page, set, picture = false) {
  await web.waitFor(
    "the menu after the results",
    async () => {
      if (picture) {
        // Where the results show, but no part of the menu does.
        const at = pagePoint(await views(page), 600, 470);
        if (at) {
          await page.fingers.tap(at[0], at[1]);
        }
      } else {
        await tap(page, "Turn anticlockwise", set);
      }
      await pause(300);
      return showsMenuNow(page);
    },
    15000,
  );
}

module.exports = {
  Labels,
  Fingers,
  isPhone,
  showsMenu,
  openTouchGame,
  controlAt,
  tap,
  tapPicture,
  controlsLayout,
  overlap,
  checkControls,
  scaleOf,
  fieldShown,
  pieceIn,
  leaveResults,
};
