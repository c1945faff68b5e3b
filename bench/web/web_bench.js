// Figures of the browser page in Debian's headless Chromium: the single
// file's size compressed, the CPU its processes take while the menu and its
// demonstration run, and the time from a key press to the canvas showing it.
// A benchmark: it prints figures and their targets, and asserts nothing.
//
// Usage: node bench/web/web_bench.js [SECONDS]   (after ./web.sh)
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

function cpuTicks(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      total += Number(fields[11]) + Number(fields[12]);
    } catch (e) {
      // ended meanwhile
    }
  }
  return total;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Percent of one core that the browser's processes take over the window.
async function cpuOver(browser, windowSeconds) {
  const pids = processTree(browser.process().pid);
  const t0 = cpuTicks(pids);
  const w0 = Date.now();
  await pause(windowSeconds * 1000);
  const used = (cpuTicks(pids) - t0) / ticksPerSecond;
  return (100 * used) / ((Date.now() - w0) / 1000);
}

// A page that only draws a little of a 640 x 480 canvas at each of the menu's
// frames: what showing the demonstration costs this browser at the least.
const plainCanvasPage = (frames) => `<body style="margin:0;background:#000">
<canvas id="c" width="640" height="480"></canvas><script>
const context = document.getElementById("c").getContext("2d", { alpha: false });
const picture = new ImageData(640, 480);
let n = 0;
setInterval(() => requestAnimationFrame(() => context.putImageData(picture, 0, 0, (n++ * 16) % 600, 100, 16, 20)), ${1000 / frames});
</script>`;

// With hidden set, a blank tab comes to the front after the page loads.
async function measureCpu(url, settleMs, hidden = false) {
  const session = await web.openBrowser("bench-cpu");
  try {
    const page = await web.newPage(session.browser, 1280, 1024);
    await page.goto(url);
    if (hidden) {
      const other = await session.browser.newPage();
      await other.bringToFront();
    }
    await pause(settleMs);
    return await cpuOver(session.browser, seconds);
  } finally {
    await session.close();
  }
}

// Times each press from the key event to the draw that shows the highlight
// moved, by watching the page's own canvas draws.
async function measureKeyToPixel(url, presses) {
  const session = await web.openBrowser("bench-keys");
  try {
    const page = await web.newPage(session.browser, 1280, 1024);
    await page.evaluateOnNewDocument(() => {
      window.brixelBench = { pressedAt: 0, want: false, latencies: [], frames: [], timers: 0, draws: 0 };
      const bench = window.brixelBench;
      const timer = window.setTimeout;
      window.setTimeout = function (...args) {
        bench.timers++;
        return timer.apply(this, args);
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
        bench.draws++;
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
        if (last > 0 && bench.frames.length < 600) {
          bench.frames.push(t - last);
        }
        last = t;
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    });
    await page.goto(url);
    await pause(2000);
    const before = await page.evaluate(() => [brixelBench.timers, brixelBench.draws]);
    await pause(5000);
    const after = await page.evaluate(() => [brixelBench.timers, brixelBench.draws]);
    const rates = { timers: (after[0] - before[0]) / 5, draws: (after[1] - before[1]) / 5 };
    for (let i = 0; i < presses; i++) {
      await page.keyboard.press(i % 2 === 0 ? "ArrowDown" : "ArrowUp");
      await pause(150 + ((i * 37) % 100));
    }
    await pause(500);
    return { ...(await page.evaluate(() => window.brixelBench)), rates };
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

async function main() {
  const raw = fs.readFileSync(web.pagePath);
  const gzipped = zlib.gzipSync(raw, { level: 9 }).length;
  console.log(`page ${web.pagePath}`);
  console.log(`size: ${(raw.length / 1024).toFixed(1)} KB, gzip -9 ${(gzipped / 1024).toFixed(1)} KB (target at most 250 KB)`);

  const server = await web.servePage();
  try {
    const keys = await measureKeyToPixel(server.url, 30);
    const blank = await measureCpu("about:blank", 3000);
    const canvas = await measureCpu(`data:text/html,${encodeURIComponent(plainCanvasPage(keys.rates.draws))}`, 3000);
    const menu = await measureCpu(server.url, 3000);
    const behind = await measureCpu(server.url, 3000, true);
    console.log(`menu with its demonstration, ${seconds} s: ${menu.toFixed(2)} % of one core, all of the browser's processes (target at most 3 %)`);
    console.log(`  it wakes ${keys.rates.timers.toFixed(0)} times a second and draws ${keys.rates.draws.toFixed(1)} frames a second`);
    console.log(`  the same browser on a blank page: ${blank.toFixed(2)} %`);
    console.log(`  a plain canvas page drawing as often: ${canvas.toFixed(2)} %`);
    console.log(`  the menu in a tab hidden behind a blank one: ${behind.toFixed(2)} %`);

    const frames = [...keys.frames].sort((a, b) => a - b);
    console.log(`key press to canvas: ${describe(keys.latencies)}`);
    console.log(`  animation frame: median ${quantile(frames, 0.5).toFixed(1)} ms (target: within one frame)`);
    if (keys.latencies.length < 30) {
      console.log(`  ${30 - keys.latencies.length} presses were never seen on the canvas`);
    }
  } finally {
    await server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
