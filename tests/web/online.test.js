// The game against a friend online between the page in headless Chromium and
// the desktop window under an Xvfb of its own, through the room server on
// 127.0.0.1, which also serves the page: the page's link to a room joins it,
// a whole game played by keys gives both the same results screen pixel for
// pixel and both logs the same records; the page keeps the game as a replay
// that plays again, with no server, to the same results; the page's "Play a
// friend online" opens a room and shows its code and its link.
//
// BRIXEL_BUILD names the desktop build whose server and game are run.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync, spawn } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { test } = require("node:test");
const web = require("./browser.js");
const { buildTool, dropUntilOver, pause, press, recordsInPage, downloadFrom, pickReplay, shows, menuOpen, DemoArea } =
  require("./play.js");

const game = buildTool("brixel-ai");
const serverProgram = buildTool("brixel-ai-server");

// Reads a child's output stream until a line matches, for at most timeoutMs.
function lineOf(stream, pattern, timeoutMs = 10000) {
  return new Promise((resolve, reject) => {
    let text = "";
    const timer = setTimeout(() => reject(new Error(`no line like ${pattern} in ${JSON.stringify(text)}`)), timeoutMs);
    stream.on("data", (chunk) => {
      text += chunk.toString();
      const found = pattern.exec(text);
      if (found) {
        clearTimeout(timer);
        resolve(found);
      }
    });
  });
}

async function startServer() {
  const child = spawn(serverProgram, ["--listen", "127.0.0.1:0", "--site", web.sitePath], { stdio: ["ignore", "pipe", "pipe"] });
  const found = await lineOf(child.stdout, /listening on (ws:\/\/127\.0\.0\.1:(\d+))\n/);
  return { child, url: found[1], site: `http://127.0.0.1:${found[2]}/` };
}

async function startXvfb() {
  const child = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const found = await lineOf(child.stdio[3], /(\d+)\n/).catch(() => null);
  return { child, display: found ? `:${found[1]}` : null };
}

// The desktop game in a folder of its own, its window given the pointer
// (and so the focus: there is no window manager).
async function startDesktop(display, folder, args) {
  fs.mkdirSync(folder, { recursive: true });
  const env = { ...process.env, DISPLAY: display, XDG_DATA_HOME: path.join(folder, "data"), XDG_CONFIG_HOME: path.join(folder, "config") };
  const child = spawn(game, args, { cwd: folder, env, stdio: ["ignore", "pipe", "pipe"] });
  const window = execFileSync("timeout", ["20", "xdotool", "search", "--sync", "--name", "^Brixel AI$"], { env })
    .toString()
    .trim()
    .split("\n")[0];
  const geometry = execFileSync("xdotool", ["getwindowgeometry", "--shell", window], { env }).toString();
  const at = Object.fromEntries(geometry.trim().split("\n").map((l) => l.split("=")));
  execFileSync("xdotool", ["mousemove", String(+at.X + at.WIDTH / 2), String(+at.Y + at.HEIGHT / 2)], { env });
  return {
    child,
    env,
    folder,
    keys: (...names) => execFileSync("xdotool", ["key", "--delay", "60", ...names], { env }),
    // The window's picture as the game draws it: 640 x 480 RGB.
    picture() {
      const file = path.join(folder, "shot.png");
      execFileSync("import", ["-window", window, file], { env });
      return execFileSync("convert", [file, "-sample", "640x480!", "rgb:-"], { maxBuffer: 1 << 22 });
    },
    records() {
      const log = path.join(folder, "Results.txt");
      return fs.existsSync(log) ? fs.readFileSync(log, "latin1") : "";
    },
  };
}

// Waits until the page's canvas equals the desktop's window.
async function sameScreens(page, desktop, what) {
  let differing = -1;
  try {
    await web.waitFor(what, async () => {
      differing = web.countDifferences(await web.canvasRgb(page), desktop.picture());
      return differing === 0;
    });
  } catch (e) {
    if (process.env.BRIXEL_SHOTS) {
      await page.screenshot({ path: path.join(process.env.BRIXEL_SHOTS, `${what.replace(/\W+/g, "-")}-page.png`) });
      fs.copyFileSync(path.join(desktop.folder, "shot.png"), path.join(process.env.BRIXEL_SHOTS, `${what.replace(/\W+/g, "-")}-desktop.png`));
    }
    assert.fail(`${what}: the page's canvas and the desktop's window differ in ${differing} pixels`);
  }
}

test("a page and a desktop window play a friend online: a room's link joins it, and both end with the same results and records", async (t) => {
  const children = [];
  const session = await web.openBrowser("online");
  const folder = web.scratchFolder("online-desktop");
  t.after(async () => {
    for (const child of children) {
      child.kill();
    }
    await session.close();
    fs.rmSync(folder, { recursive: true, force: true });
  });
  const server = await startServer();
  children.push(server.child);
  const x = await startXvfb();
  children.push(x.child);
  assert.ok(x.display, "Xvfb did not start");

  // The desktop opens a room; the page opened from the room's link joins it.
  const desktop = await startDesktop(x.display, path.join(folder, "host"), ["--host", server.url]);
  children.push(desktop.child);
  const code = (await lineOf(desktop.child.stdout, /^Room code: ([A-Z]{6})\n/m))[1];
  const page = await web.newPage(session.browser);
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  await page.goto(`${server.site}#room=${code}`);
  await sameScreens(page, desktop, "the game's start");
  assert.equal(await page.evaluate(() => location.hash), "", "the link's room stays in the page's address");

  // Each plays with the single player's keys; the page drops pieces until
  // its stack reaches the top, which ends the game for both.
  desktop.keys("Left", "x", "space", "Right", "Right", "space");
  await press(page, "ArrowRight", 2);
  await press(page, "x");
  await dropUntilOver(page, 329);
  await web.waitFor("the page's records", async () => (await recordsInPage(page)) !== "", 15000);
  await web.waitFor("the desktop's records", () => desktop.records() !== "", 15000);
  await pause(2500);
  await sameScreens(page, desktop, "the results");
  const records = await recordsInPage(page);
  assert.equal(desktop.records(), records);
  assert.match(records, /^\nPlayer 1 - (Winner|Loser|Tie)!\n(.*\n){4}\nPlayer 2 - (Winner|Loser|Tie)!\n(.*\n){4}$/);
  assert.deepEqual(problems, []);
  const results = await web.canvasRgb(page);
  await press(page, "Enter");
  desktop.keys("Return");

  // The page kept the game, the server's lines with it; played again from
  // the file, the replay ends on the same results and logs nothing.
  await pause(500);
  const replay = await downloadFrom(session, page, "#lastreplay");
  assert.match(replay.name, /^\d{8}-\d{6}-online\.replay$/);
  assert.match(replay.bytes.toString("latin1"), /^brixel-ai replay 2\ngame online [12] \d+\n/);
  const file = path.join(folder, replay.name);
  fs.writeFileSync(file, replay.bytes);
  await pickReplay(page, file);
  await web.waitFor(
    "the replay's results",
    async () => web.countDifferences(await web.canvasRgb(page), results) === 0,
    60000,
  );
  assert.equal(await recordsInPage(page), records);
  await press(page, "Enter");
  await web.waitFor("the end of the replay", () => page.evaluate(() => !document.getElementById("end").hidden));
  await page.click("#again");
  await shows(page, menuOpen, DemoArea, "the menu after the replay");

  // The page's button opens a room: its code and the link that joins it.
  await pause(500);
  await page.click("#online");
  const shown = await web.waitFor("the room's code beside the picture", () =>
    page.evaluate(() => {
      const room = document.getElementById("room");
      const link = document.getElementById("roomlink");
      return !room.hidden && link ? [room.textContent, link.href] : null;
    }),
  );
  const opened = /^Room ([A-Z]{6}): /.exec(shown[0]);
  assert.ok(opened, `no room's code in ${JSON.stringify(shown[0])}`);
  assert.equal(shown[1], `${server.site}#room=${opened[1]}`);
  // The desktop's F4 joins it by its code.
  desktop.keys("F4");
  await pause(300);
  desktop.keys(...opened[1].split(""), "Return");
  await sameScreens(page, desktop, "the second game's start");
  await press(page, "q");
  await web.waitFor("the second game's records", async () => desktop.records().length > records.length, 15000);
  await web.waitFor("the page's second records", async () => (await recordsInPage(page)).length > records.length, 15000);
  assert.equal(desktop.records(), await recordsInPage(page));
  await web.waitFor("the room's code to go", () => page.evaluate(() => document.getElementById("room").hidden));
  assert.deepEqual(problems, []);
});
