// What the browser checks share beyond the browser itself: the headless
// twin's pictures of the same screens, and playing the page as a user does.
//
// BRIXEL_BUILD names the desktop test build, for the headless twin's tools.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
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

// Clicks a link and returns the file the browser saved: { name, bytes }.
async function downloadFrom(session, page, selector) {
  fs.rmSync(session.downloads, { recursive: true, force: true });
  fs.mkdirSync(session.downloads);
  const cdp = await session.browser.target().createCDPSession();
  let state = "";
  cdp.on("Browser.downloadProgress", (event) => (state = event.state));
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: session.downloads, eventsEnabled: true });
  try {
    await page.click(selector);
    await web.waitFor("the download", () => state === "completed" || state === "canceled");
  } finally {
    await cdp.detach();
  }
  assert.equal(state, "completed");
  const names = fs.readdirSync(session.downloads);
  assert.equal(names.length, 1);
  return { name: names[0], bytes: fs.readFileSync(path.join(session.downloads, names[0])) };
}

// The results log as the page's Download link gives it.
async function download(session, page) {
  const file = await downloadFrom(session, page, "#download");
  assert.equal(file.name, "Results.txt");
  return file.bytes.toString("latin1");
}

// Opens a replay file through the page's picker.
async function pickReplay(page, file) {
  const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 5000 }), page.click("#openreplay")]);
  await chooser.accept([file]);
}

// Hard-drops pieces until the player's field is gone from the screen: the
// game is over. Each drop follows a look at the screen, so no key reaches
// the results, which any key would leave; one that comes during "Game Over"
// is thrown away.
async function dropUntilOver(page, fieldX) {
  const end = Date.now() + 60000;
  while (Date.now() < end) {
    const frame = await page.evaluate((x) => {
      const canvas = document.getElementById("screen");
      const m = canvas.width / 640;
      return Array.from(canvas.getContext("2d").getImageData(x * m, 200 * m, 1, 1).data);
    }, fieldX);
    if (frame[0] !== 0x55 || frame[1] !== 0xff || frame[2] !== 0x55) {
      return;
    }
    await press(page, "Space");
  }
  assert.fail("the game did not end");
}

// Whether the page says the game is paused.
async function isPaused(page) {
  return page.evaluate(() => document.title === "Brixel AI (paused)" && document.getElementById("note").textContent !== "");
}

// A page that was hidden or lost focus is paused until the next key: this
// one goes to the pause, and the game goes on.
async function resume(page) {
  await web.waitFor("the pause", () => isPaused(page));
  await page.keyboard.press("Enter");
  await web.waitFor("the game to go on", async () => !(await isPaused(page)));
}

// The menu as the headless twin draws it scaled by the platform's policy
// into a stage of width x height device pixels, with the pause's note over
// it if paused: { width, height, rgb } of the picture alone. With part
// ([x0, y0, x1, y1]), only that part of it, filling the size.
function scaledMenu(width, height, paused = false, part = null) {
  const file = path.join(scratch, `menu-${width}x${height}.rgb`);
  const size = execFileSync(buildTool("menu_snapshot"), [
    path.join(scratch, "scaled-open.png"),
    path.join(scratch, "scaled-down.png"),
    String(width),
    String(height),
    file,
    ...(paused ? ["paused"] : []),
    ...(part ? ["part", ...part.map(String)] : []),
  ])
    .toString()
    .trim()
    .split(" ")
    .map(Number);
  return { width: size[0], height: size[1], rgb: fs.readFileSync(file) };
}

// Waits until the page shows the menu's entries and title on their own, as
// a phone shows them, each view pixel for pixel as the desktop scales that
// part of its menu to the view's size; returns the views.
async function showsMenuParts(page, what, timeoutMs = 10000) {
  let problem = "";
  try {
    return await web.waitFor(
      what,
      async () => {
        const shown = (await views(page)).filter((v) => v.id !== "other");
        if (shown.length !== 2 || shown.some((v) => v.part[2] - v.part[0] >= 639)) {
          problem = `views ${JSON.stringify(shown.map((v) => [v.id, v.part]))}`;
          return null;
        }
        for (const v of shown) {
          const want = scaledMenu(v.width, v.height, false, v.part);
          const got = await web.canvasPixels(page, v.id);
          const differing = web.countDifferences(got.rgb, want.rgb, null, v.width, v.height);
          if (differing !== 0) {
            problem = `the ${v.id} view differs in ${differing} pixels`;
            return null;
          }
        }
        return views(page);
      },
      timeoutMs,
    );
  } catch (e) {
    assert.fail(`${what}: ${problem} (${e.message})`);
  }
}

// Waits until the canvas shows the menu as the desktop scales it into the
// stage (paused: with the pause's note), outside the demonstration's part
// of the picture.
async function showsScaledMenu(page, what, paused = false, timeoutMs = 10000) {
  // The stage is read at each look: the page lays itself out again only
  // as the browser reports a new size.
  const stageSize = () =>
    page.evaluate(() => {
      const r = document.getElementById("stage").getBoundingClientRect();
      return [Math.round(r.width * devicePixelRatio), Math.round(r.height * devicePixelRatio)];
    });
  let want = null;
  let wantFor = "";
  let differing = -1;
  let size = null;
  try {
    await web.waitFor(what, async () => {
      const stage = await stageSize();
      if (String(stage) !== wantFor) {
        wantFor = String(stage);
        want = scaledMenu(stage[0], stage[1], paused);
      }
      const shown = await web.canvasPixels(page);
      size = [shown.width, shown.height];
      if (shown.width !== want.width || shown.height !== want.height) {
        return false;
      }
      const skip = {
        x0: Math.floor((DemoArea.x0 * shown.width) / 640) - 2,
        y0: Math.floor((DemoArea.y0 * shown.height) / 480) - 2,
        x1: shown.width,
        y1: shown.height,
      };
      differing = web.countDifferences(shown.rgb, want.rgb, skip, shown.width, shown.height);
      return differing === 0;
    }, timeoutMs);
  } catch (e) {
    const wanted = want ? `${want.width},${want.height}` : "unknown";
    assert.fail(`${what}: the ${size} canvas differs from the desktop's ${wanted} menu in ${differing} pixels (${e.message})`);
  }
  return size;
}

// The canvases the page shows, each with the part of the picture it shows
// ([x0, y0, x1, y1], the whole picture on all but a phone's game and menu),
// its size in device pixels and its place on the page in CSS pixels.
async function views(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("#stage canvas")]
      .filter((c) => !c.hidden && c.dataset.part)
      .map((c) => {
        const r = c.getBoundingClientRect();
        return {
          id: c.id,
          part: c.dataset.part.split(" ").map(Number),
          width: c.width,
          height: c.height,
          rect: { x: r.x, y: r.y, w: r.width, h: r.height },
        };
      }),
  );
}

// Where the middle of picture pixel (x, y) lies on the page, in CSS pixels,
// in the view that shows it; null when none does.
function pagePoint(shown, x, y) {
  const v = shown.find((v) => x >= v.part[0] && x <= v.part[2] && y >= v.part[1] && y <= v.part[3]);
  if (!v) {
    return null;
  }
  const [x0, y0, x1, y1] = v.part;
  return [v.rect.x + ((x + 0.5 - x0) * v.rect.w) / (x1 - x0 + 1), v.rect.y + ((y + 0.5 - y0) * v.rect.h) / (y1 - y0 + 1)];
}

// The RGB the page shows for each picture pixel [x, y] of points, read at
// its middle in the view that shows it (null where none does).
async function pictureRgb(page, points) {
  return page.evaluate((points) => {
    const shown = [...document.querySelectorAll("#stage canvas")].filter((c) => !c.hidden && c.dataset.part);
    const data = new Map();
    return points.map(([x, y]) => {
      for (const c of shown) {
        const [x0, y0, x1, y1] = c.dataset.part.split(" ").map(Number);
        if (x < x0 || x > x1 || y < y0 || y > y1) {
          continue;
        }
        if (!data.has(c)) {
          data.set(c, c.getContext("2d").getImageData(0, 0, c.width, c.height).data);
        }
        const cx = Math.floor(((x + 0.5 - x0) * c.width) / (x1 - x0 + 1));
        const cy = Math.floor(((y + 0.5 - y0) * c.height) / (y1 - y0 + 1));
        const i = (cy * c.width + cx) * 4;
        const d = data.get(c);
        return [d[i], d[i + 1], d[i + 2]];
      }
      return null;
    });
  }, points);
}

// Which cells of a field (its left edge at fieldX, its top at 50) are
// filled, [column][row], read at each cell's centre whatever the scale and
// whichever view shows the field.
async function fieldCells(page, fieldX) {
  const points = [];
  for (let c = 0; c < 12; c++) {
    for (let r = 0; r < 20; r++) {
      points.push([fieldX + 16 * c + 8, 50 + 20 * r + 10]);
    }
  }
  const rgb = await pictureRgb(page, points);
  const cells = [];
  for (let c = 0; c < 12; c++) {
    cells.push(rgb.slice(20 * c, 20 * c + 20).map((p) => p !== null && p[0] + p[1] + p[2] > 0));
  }
  return cells;
}

// The falling piece near the top of an empty field: its columns and its
// cells relative to its top-left.
async function fallingPiece(page, fieldX) {
  const cells = await fieldCells(page, fieldX);
  const filled = [];
  for (let c = 0; c < 12; c++) {
    for (let r = 0; r < 10; r++) {
      if (cells[c][r]) {
        filled.push([c, r]);
      }
    }
  }
  const left = Math.min(...filled.map((f) => f[0]));
  const top = Math.min(...filled.map((f) => f[1]));
  return {
    left,
    right: Math.max(...filled.map((f) => f[0])),
    shape: filled.map(([c, r]) => `${c - left},${r - top}`).sort().join(" "),
  };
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

module.exports = {
  views,
  pagePoint,
  pictureRgb,
  showsMenuParts,
  parseRecords,
  desktopResults,
  playToResults,
  isPaused,
  fieldCells,
  fallingPiece,
  resume,
  scaledMenu,
  showsScaledMenu,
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
  downloadFrom,
  pickReplay,
  dropUntilOver,
};
