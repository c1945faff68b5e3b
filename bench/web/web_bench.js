// Figures of the browser page in Debian's headless Chromium: the single
// file's size compressed, the CPU its processes take while the menu and its
// demonstration run and while a game against the computer at pace 6 runs,
// each beside a plain canvas page drawing as often and as much, and the
// time from a key press to the canvas showing it.
// A benchmark: it prints figures and their targets, and asserts nothing.
//
// Usage: node bench/web/web_bench.js [SECONDS] [menu|play]   (after ./web.sh)
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");
const web = require(path.join(__dirname, "../../tests/web/browser.js"));

const seconds = Number(process.argv[2] || 20);
const ticksPerSecond = 100; // USER_HZ on Linux

function parentOf(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
  return stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1];
}

// The browser's process and everything it started.
function processTree(root) {
  const parents = {};
  for (const pid of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      parents[pid] = parentOf(pid);
    } catch (e) {
      // ended meanwhile
    }
  }
  const tree = [String(root)];
  for (let i = 0; i < tree.length; i++) {
    for (const pid in parents) {
      if (parents[pid] === tree[i]) {
        tree.push(pid);
      }
    }
  }
  return tree;
}

// The CPU ticks of each of Chromium's kinds of process (browser, renderer,
// gpu-process, utility, ...), and their sum as "all".
function cpuTicks(pids) {
  const ticks = { all: 0 };
  for (const pid of pids) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      const used = Number(fields[11]) + Number(fields[12]);
      const type = /--type=([\w-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, "utf8"));
      const kind = type ? type[1] : "browser";
      ticks[kind] = (ticks[kind] || 0) + used;
      ticks.all += used;
    } catch (e) {
      // ended meanwhile
    }
  }
  return ticks;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Percent of one core that the browser's processes take over the window,
// all of them and each kind; with a page, also what its renderer's main
// thread spent on tasks, script, style and layout (Chromium's own counts).
// With looking set, the page is looked at four times a second meanwhile,
// as the games are watched for their end.
async function cpuOver(browser, windowSeconds, page, looking = false) {
  const pids = processTree(browser.process().pid);
  const metrics = async () => {
    if (!page) {
      return {};
    }
    const m = await page.metrics();
    const drawn = await page.evaluate(() => window.brixelDrawn || { rects: 0, pixels: 0, frames: 0 });
    return { ...m, rects: drawn.rects, pixels: drawn.pixels, frames: drawn.frames };
  };
  const t0 = cpuTicks(pids);
  const m0 = await metrics();
  const w0 = Date.now();
  while (Date.now() - w0 < windowSeconds * 1000) {
    if (looking) {
      await page.evaluate(() => document.getElementById("c") !== null);
    }
    await pause(looking ? 250 : windowSeconds * 1000);
  }
  const t1 = cpuTicks(pids);
  const m1 = await metrics();
  const elapsed = (Date.now() - w0) / 1000;
  const share = (ticks) => (100 * ticks) / ticksPerSecond / elapsed;
  const result = { all: share(t1.all - t0.all), kinds: {}, main: {} };
  if (page) {
    result.frames = (m1.frames - m0.frames) / elapsed;
    result.rects = (m1.rects - m0.rects) / elapsed;
    result.pixels = (m1.pixels - m0.pixels) / elapsed;
  }
  for (const kind in t1) {
    if (kind !== "all") {
      result.kinds[kind] = share(t1[kind] - (t0[kind] || 0));
    }
  }
  for (const name of ["TaskDuration", "ScriptDuration", "RecalcStyleDuration", "LayoutDuration"]) {
    if (name in m1) {
      result.main[name.replace("Duration", "")] = (100 * (m1[name] - m0[name])) / elapsed;
    }
  }
  return result;
}

// A page that puts one rectangle of area pixels into a width x height canvas
// at each of frames animation frames a second: what showing the menu's
// changes costs this browser at the least. With pads, it also listens for
// game pads, which has the browser look for them a few hundred times a
// second in a thread of its own.
const plainCanvasPage = (frames, width, height, area, pads = false) => {
  const w = Math.max(1, Math.min(width, Math.round(Math.sqrt(area * 4 / 3))));
  const h = Math.max(1, Math.min(height, Math.round(area / w)));
  return `<body style="margin:0;background:#000">
<canvas id="c" width="${width}" height="${height}" style="width:${width}px;height:${height}px"></canvas><script>
const context = document.getElementById("c").getContext("2d", { alpha: false });
const picture = new ImageData(${width}, ${height});
let n = 0;
const draw = () => context.putImageData(picture, 0, 0, (n++ * ${w}) % ${Math.max(1, width - w)}, 0, ${w}, ${h});
setInterval(() => requestAnimationFrame(draw), ${1000 / frames});
${pads ? 'addEventListener("gamepadconnected", () => {});' : ""}
</script>`;
};

// Counts what a page draws into its canvases: rectangles, pixels, and
// frames with any draw in them.
function countDrawing() {
  const drawn = (window.brixelDrawn = { rects: 0, pixels: 0, frames: 0, frameAt: -1, drawnAt: -1 });
  const ask = window.requestAnimationFrame;
  window.requestAnimationFrame = function (callback) {
    return ask.call(this, (t) => {
      drawn.frameAt = t;
      callback(t);
    });
  };
  const draw = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    draw.apply(this, args);
    drawn.rects++;
    drawn.pixels += args.length >= 7 ? args[5] * args[6] : args[0].width * args[0].height;
    if (drawn.drawnAt !== drawn.frameAt) {
      drawn.drawnAt = drawn.frameAt;
      drawn.frames++;
    }
  };
}

// Waits for the game's picture, and ends the pause of a page that opened
// without the focus with Escape, which the menu does not take.
async function awaitMenu(page) {
  await web.waitFor("the game's picture", () => page.evaluate(() => document.getElementById("screen").width > 640));
  await pause(500);
  if (await page.evaluate(() => document.title !== "Brixel AI")) {
    await page.keyboard.press("Escape");
    await pause(300);
  }
}

// Whether the player's field shows beside the computer's: its green
// outline at (19, 200) of the picture, one pixel read.
function playing(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const m = canvas.width / 640;
    const p = canvas.getContext("2d").getImageData(Math.floor(19 * m), Math.floor(200 * m), 1, 1).data;
    return p[0] === 0x55 && p[1] === 0xff && p[2] === 0x55;
  });
}

// Games against the computer at pace 6, the computer stepping every
// hundredth of a second, played by nobody until it loses (a few seconds),
// one after another until `seconds` of play: the CPU the browser took and
// what the page drew, counted from each game's first picture to its "Game
// Over" only.
async function measurePlay(url) {
  const session = await web.openBrowser("bench-play");
  try {
    const page = await web.newPage(session.browser, 1280, 1024);
    await page.evaluateOnNewDocument(countDrawing);
    await page.goto(url);
    await awaitMenu(page);
    const pids = processTree(session.browser.process().pid);
    const sum = { ticks: {}, task: 0, script: 0, frames: 0, rects: 0, pixels: 0, ms: 0, games: 0 };
    const look = async () => ({
      ticks: cpuTicks(pids),
      metrics: await page.metrics(),
      drawn: await page.evaluate(() => window.brixelDrawn),
      at: Date.now(),
    });
    const end = Date.now() + 4 * seconds * 1000 + 30000;
    while (sum.ms < seconds * 1000 && Date.now() < end) {
      await page.keyboard.press("Enter");
      await pause(300);
      await page.keyboard.press("6");
      await web.waitFor("a game", () => playing(page));
      const from = await look();
      // Looked at four times a second: the looks cost the page little.
      while (await playing(page)) {
        await pause(250);
      }
      const to = await look();
      for (const kind in to.ticks) {
        sum.ticks[kind] = (sum.ticks[kind] || 0) + to.ticks[kind] - (from.ticks[kind] || 0);
      }
      sum.task += to.metrics.TaskDuration - from.metrics.TaskDuration;
      sum.script += to.metrics.ScriptDuration - from.metrics.ScriptDuration;
      for (const name of ["frames", "rects", "pixels"]) {
        sum[name] += to.drawn[name] - from.drawn[name];
      }
      sum.ms += to.at - from.at;
      sum.games++;
      // "Game Over" shows for two seconds; then any key leaves the results.
      await pause(2500);
      await page.keyboard.press("Escape");
      await pause(500);
    }
    const s = sum.ms / 1000;
    const share = (ticks) => (100 * ticks) / ticksPerSecond / s;
    const cpu = { all: share(sum.ticks.all), kinds: {}, main: { Task: (100 * sum.task) / s, Script: (100 * sum.script) / s } };
    for (const kind in sum.ticks) {
      if (kind !== "all") {
        cpu.kinds[kind] = share(sum.ticks[kind]);
      }
    }
    const canvas = await page.evaluate(() => [document.getElementById("screen").width, document.getElementById("screen").height]);
    return {
      cpu,
      games: sum.games,
      seconds: s,
      rates: { frames: sum.frames / s, rects: sum.rects / s, pixels: sum.pixels / s, timers: 0 },
      width: canvas[0],
      height: canvas[1],
    };
  } finally {
    await session.close();
  }
}

// With behind set, another blank tab comes to the front after the page
// loads, which hides it.
async function measureCpu(url, settleMs, behind = false, looking = false) {
  const session = await web.openBrowser("bench-cpu");
  try {
    const page = await web.newPage(session.browser, 1280, 1024);
    // Counts what the page draws, so that each window says what it saw.
    await page.evaluateOnNewDocument(countDrawing);
    await page.goto(url);
    if (behind) {
      const other = await session.browser.newPage();
      await other.bringToFront();
    }
    await pause(settleMs);
    const result = await cpuOver(session.browser, seconds, page, looking);
    if (process.env.BENCH_SHOT) {
      await page.screenshot({ path: process.env.BENCH_SHOT });
    }
    return result;
  } finally {
    await session.close();
  }
}

// Watches the page's own canvas draws for five seconds: frames with any
// draw in them, rectangles and pixels put, timers set, the
// canvas's size; then times each press from the key event to the draw that
// shows the highlight moved.
async function measureDrawing(url, presses) {
  const session = await web.openBrowser("bench-keys");
  try {
    const page = await web.newPage(session.browser, 1280, 1024);
    await page.evaluateOnNewDocument(() => {
      window.brixelBench = {
        pressedAt: 0,
        want: false,
        latencies: [],
        frameGaps: [],
        timers: 0,
        frames: 0,
        rects: 0,
        pixels: 0,
        frameAt: -1,
        drawnAt: -1,
      };
      const bench = window.brixelBench;
      const timer = window.setTimeout;
      window.setTimeout = function (...args) {
        bench.timers++;
        return timer.apply(this, args);
      };
      // Every animation frame callback learns its frame's time first, so a
      // draw knows which frame it is in.
      const ask = window.requestAnimationFrame;
      window.requestAnimationFrame = function (callback) {
        return ask.call(this, (t) => {
          bench.frameAt = t;
          callback(t);
        });
      };
      window.addEventListener(
        "keydown",
        (e) => {
          bench.pressedAt = e.timeStamp;
          bench.want = e.key === "ArrowDown";
        },
        true,
      );
      const draw = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        draw.apply(this, args);
        bench.rects++;
        bench.pixels += args.length >= 7 ? args[5] * args[6] : args[0].width * args[0].height;
        if (bench.drawnAt !== bench.frameAt) {
          bench.drawnAt = bench.frameAt;
          bench.frames++;
        }
        if (bench.pressedAt === 0) {
          return;
        }
        // The second entry, "Play alone", is light green when highlighted;
        // the canvas holds the picture at the page's scale.
        const m = this.canvas.width / 640;
        const row = this.getImageData(50 * m, 200 * m, 200 * m, 8 * m).data;
        let green = false;
        for (let i = 0; i < row.length; i += 4) {
          green = green || (row[i] === 0x55 && row[i + 1] === 0xff && row[i + 2] === 0x55);
        }
        if (green === bench.want) {
          bench.latencies.push(performance.now() - bench.pressedAt);
          bench.pressedAt = 0;
        }
      };
      let last = 0;
      const frame = (t) => {
        if (last > 0 && bench.frameGaps.length < 600) {
          bench.frameGaps.push(t - last);
        }
        last = t;
        ask.call(window, frame);
      };
      ask.call(window, frame);
    });
    await page.goto(url);
    await pause(2000);
    const counts = () =>
      page.evaluate(() => {
        const b = window.brixelBench;
        const c = document.getElementById("screen");
        return { timers: b.timers, frames: b.frames, rects: b.rects, pixels: b.pixels, width: c.width, height: c.height };
      });
    const before = await counts();
    await pause(5000);
    const after = await counts();
    const rates = {};
    for (const name of ["timers", "frames", "rects", "pixels"]) {
      rates[name] = (after[name] - before[name]) / 5;
    }
    for (let i = 0; i < presses; i++) {
      await page.keyboard.press(i % 2 === 0 ? "ArrowDown" : "ArrowUp");
      await pause(150 + ((i * 37) % 100));
    }
    await pause(500);
    return { ...(await page.evaluate(() => window.brixelBench)), rates, width: after.width, height: after.height };
  } finally {
    await session.close();
  }
}

function quantile(sorted, q) {
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

function describe(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mean = sorted.reduce((s, v) => s + v, 0) / sorted.length;
  const f = (v) => v.toFixed(1);
  return (
    `n ${sorted.length}, min ${f(sorted[0])}, median ${f(quantile(sorted, 0.5))}, ` +
    `p90 ${f(quantile(sorted, 0.9))}, max ${f(sorted[sorted.length - 1])}, mean ${f(mean)} ms`
  );
}

// The plain canvas page for what a page was seen drawing, as a data: URL.
function plainPageFor(drawing, pads = false) {
  const r = drawing.rates;
  const area = r.frames > 0 ? r.pixels / r.frames : 0;
  const html = plainCanvasPage(Math.max(r.frames, 0.5), drawing.width, drawing.height, Math.max(area, 1), pads);
  return `data:text/html,${encodeURIComponent(html)}`;
}

const f = (v) => v.toFixed(2);

function detail(m) {
  const kinds = Object.entries(m.kinds)
    .filter(([, v]) => v > 0)
    .map(([k, v]) => `${k} ${f(v)}`)
    .join(", ");
  const main = Object.entries(m.main)
    .map(([k, v]) => `${k} ${f(v)}`)
    .join(", ");
  const drawn =
    m.rects > 0
      ? `\n      drawn: ${m.frames.toFixed(1)} frames, ${m.rects.toFixed(1)} rectangles, ` +
        `${(m.pixels / 1000).toFixed(0)} thousand pixels a second`
      : "";
  return `      processes: ${kinds}\n      its renderer's main thread: ${main}${drawn}`;
}

function drawingLine(drawing) {
  const r = drawing.rates;
  return (
    `    it wakes ${r.timers.toFixed(1)} times a second, draws in ${r.frames.toFixed(1)} frames a second, ` +
    `${r.rects.toFixed(1)} rectangles and ${(r.pixels / 1000).toFixed(0)} thousand pixels a second ` +
    `into a ${drawing.width} x ${drawing.height} canvas`
  );
}

async function benchMenu(server) {
  const drawing = await measureDrawing(server.url, 30);
  const blank = await measureCpu("about:blank", 3000);
  const blankBehind = await measureCpu("about:blank", 3000, true);
  const canvas = await measureCpu(plainPageFor(drawing), 3000);
  const canvasPads = await measureCpu(plainPageFor(drawing, true), 3000);
  const menu = await measureCpu(server.url, 3000);
  const behind = await measureCpu(server.url, 3000, true);
  console.log(`CPU of one core over ${seconds} s, all of the browser's processes:`);
  console.log(`  menu with its demonstration: ${f(menu.all)} % (target: within half a point of the plain canvas page)`);
  console.log(detail(menu));
  console.log(drawingLine(drawing));
  console.log(`  a plain canvas page drawing in as many frames, as many pixels each: ${f(canvas.all)} %`);
  console.log(detail(canvas));
  console.log(`  the same, listening for game pads as the game's page does: ${f(canvasPads.all)} %`);
  console.log(detail(canvasPads));
  console.log(`  a blank page: ${f(blank.all)} %`);
  console.log(`  the menu in a tab hidden behind a blank one (paused): ${f(behind.all)} % (target: near the next)`);
  console.log(detail(behind));
  console.log(`  a blank tab hidden behind a blank one: ${f(blankBehind.all)} %`);

  const gaps = [...drawing.frameGaps].sort((a, b) => a - b);
  console.log(`key press to canvas: ${describe(drawing.latencies)}`);
  console.log(`  animation frame: median ${quantile(gaps, 0.5).toFixed(1)} ms (target: within one frame)`);
  if (drawing.latencies.length < 30) {
    console.log(`  ${30 - drawing.latencies.length} presses were never seen on the canvas`);
  }
}

// Games against the computer at pace 6 beside a plain canvas page that
// listens for pads, as the game's page does, and draws in as many frames
// a second, as many pixels each: twice each, in turn, so that a busy
// minute of the machine weighs on both.
async function benchPlay(server) {
  const plays = [];
  const canvases = [];
  for (let round = 0; round < 2; round++) {
    plays.push(await measurePlay(server.url));
    canvases.push(await measureCpu(plainPageFor(plays[round], true), 3000, false, true));
  }
  const mean = (list, f) => list.reduce((s, x) => s + f(x), 0) / list.length;
  const games = plays.reduce((s, p) => s + p.games, 0);
  const played = plays.reduce((s, p) => s + p.seconds, 0);
  console.log(`CPU of one core over ${played.toFixed(1)} s of ${games} games, all of the browser's processes:`);
  plays.forEach((play, round) => {
    const r = play.rates;
    console.log(`  games against the computer at pace 6, round ${round + 1}: ${f(play.cpu.all)} %`);
    console.log(detail(play.cpu));
    console.log(
      `    it draws in ${r.frames.toFixed(1)} frames a second, ${r.rects.toFixed(1)} rectangles and ` +
        `${(r.pixels / 1000).toFixed(0)} thousand pixels a second into a ${play.width} x ${play.height} canvas`,
    );
    console.log(`  a plain canvas page listening for pads, drawing as often and as much: ${f(canvases[round].all)} %`);
    console.log(detail(canvases[round]));
  });
  const game = mean(plays, (p) => p.cpu.all);
  const plain = mean(canvases, (c) => c.all);
  console.log(`  the games: ${f(game)} %, the plain page: ${f(plain)} %`);
  console.log(`  the games beside it: ${(game / Math.max(plain, 0.01)).toFixed(2)} times (target: at most 1.25)`);
}

// Usage: node bench/web/web_bench.js [SECONDS] [menu|play]: both unless
// one is named.
async function main() {
  const raw = fs.readFileSync(web.pagePath);
  const gzipped = zlib.gzipSync(raw, { level: 9 }).length;
  console.log(`page ${web.pagePath}`);
  console.log(`size: ${(raw.length / 1024).toFixed(1)} KB, gzip -9 ${(gzipped / 1024).toFixed(1)} KB (target at most 250 KB)`);

  const only = process.argv[3] || "";
  const server = await web.servePage();
  try {
    if (only !== "play") {
      await benchMenu(server);
    }
    if (only !== "menu") {
      await benchPlay(server);
    }
  } finally {
    await server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
