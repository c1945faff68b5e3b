// Sound in the page, in headless Chromium with a stand-in for Web Audio put
// in before the page loads: no audio context is made while sound is off,
// not even while the computer clears rows; the Sound toggle makes one, the
// menu's demonstration stays silent, and the computer's rows and Game Over
// play sample for sample as the shared speaker plays them; a game started
// again keeps sound on and the same context.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { test } = require("node:test");
const web = require("./browser.js");
const { buildTool, pause, press, recordsInPage, scratch, shows, menuOpen, DemoArea } = require("./play.js");

const Rate = 48000;

// Counts every context made and keeps every buffer started, as 16-bit
// samples in base64.
function audioStandIn(rate) {
  window.audioSeen = { made: 0, suspended: 0, played: [] };
  class StandInSource {
    connect() {}
    start() {
      const data = this.buffer.data;
      const samples = new Int16Array(data.length);
      for (let i = 0; i < data.length; i++) {
        samples[i] = Math.round(data[i] * 32768);
      }
      let text = "";
      const bytes = new Uint8Array(samples.buffer);
      for (let i = 0; i < bytes.length; i += 0x8000) {
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      }
      window.audioSeen.played.push({ rate: this.buffer.sampleRate, samples: btoa(text) });
    }
    stop() {}
  }
  class StandInContext {
    constructor() {
      window.audioSeen.made++;
      this.sampleRate = rate;
      this.state = "running";
      this.destination = {};
    }
    createBuffer(channels, length, sampleRate) {
      const data = new Float32Array(length);
      return { numberOfChannels: channels, length, sampleRate, data, getChannelData: () => data };
    }
    createBufferSource() {
      return new StandInSource();
    }
    resume() {
      this.state = "running";
      return Promise.resolve();
    }
    suspend() {
      this.state = "suspended";
      window.audioSeen.suspended++;
      return Promise.resolve();
    }
  }
  window.AudioContext = StandInContext;
  window.webkitAudioContext = StandInContext;
}

const seen = (page) => page.evaluate(() => ({ made: audioSeen.made, suspended: audioSeen.suspended, played: audioSeen.played.length }));

// The tunes in the buffers played from the first'th on, as the desktop's
// sound_scan names them.
async function tunesPlayed(page, first = 0) {
  const played = await page.evaluate((from) => audioSeen.played.slice(from), first);
  const names = [];
  played.forEach((p, i) => {
    assert.equal(p.rate, Rate, "a buffer not at the context's rate");
    const file = path.join(scratch, `played-${first + i}.raw`);
    fs.writeFileSync(file, Buffer.from(p.samples, "base64"));
    const out = execFileSync(buildTool("sound_scan"), [file, String(p.rate)]).toString();
    for (const m of out.matchAll(/^at \d+ (\w+)$/gm)) {
      names.push(m[1]);
    }
  });
  return names;
}

// The rows the computer cleared in the last game recorded.
async function computerLines(page) {
  const m = /\nAI[^\n]*\nTotal Lines : (\d+)\n[^]*$/.exec(await recordsInPage(page));
  return m ? Number(m[1]) : -1;
}

// A game against the computer at its fastest shown pace, which clears rows
// within seconds and plays on for minutes.
async function playAgainstTheComputer(page) {
  await press(page, "Enter");
  await press(page, "4");
}

async function endTheGame(page) {
  await press(page, "q");
  await web.waitFor("the records", async () => (await computerLines(page)) >= 0, 15000);
  await pause(2500);
  await press(page, "Enter");
  await shows(page, menuOpen, DemoArea, "the menu after the results");
}

test("no audio context while sound is off; the Sound toggle makes one that plays the game's tunes but not the demonstration's", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("sound");
  try {
    const game = await openGameWithStandIn(session, server.url);

    assert.equal(await game.$eval("#sound", (e) => e.checked), false, "sound is on by default");
    await playAgainstTheComputer(game);
    // Long enough for the computer's rows on a busy machine too, as the
    // window's sound check.
    await pause(12000);
    await endTheGame(game);
    assert.ok((await computerLines(game)) > 0, "the computer cleared no rows: nothing was checked");
    assert.deepEqual(await seen(game), { made: 0, suspended: 0, played: 0 }, "an audio context was made while sound was off");

    await game.click("#sound");
    assert.equal(await game.$eval("#sound", (e) => e.checked), true);
    assert.equal((await seen(game)).made, 1, "turning sound on made no audio context");
    assert.notEqual(await game.evaluate(() => document.activeElement.id), "sound", "the toggle kept the keys");
    await pause(3000);
    assert.equal((await seen(game)).played, 0, "the menu's demonstration made a sound");

    await playAgainstTheComputer(game);
    const tunes = await web.waitFor(
      "rows to sound",
      async () => {
        const t = await tunesPlayed(game);
        return t.some((name) => /^rows[1-4]$/.test(name)) ? t : null;
      },
      30000
    );
    assert.ok(tunes.includes("lock"), `no lock among ${tunes}`);
    const before = (await seen(game)).played;
    await press(game, "q");
    await web.waitFor("Game Over to sound", async () => (await tunesPlayed(game, before)).includes("gameover"), 5000);
    await endTheGame(game);
    assert.ok((await computerLines(game)) > 0, "the computer cleared no rows, yet rows sounded");

    // Played again, the game has sound on, through the same context.
    await press(game, "q");
    await web.waitFor("the offer to play again", () => game.$eval("#end", (e) => !e.hidden));
    await game.click("#again");
    await shows(game, menuOpen, DemoArea, "the menu again");
    assert.equal(await game.$eval("#sound", (e) => e.checked), true);
    const again = (await seen(game)).played;
    await press(game, "ArrowDown");
    await press(game, "Enter");
    await press(game, "Space");
    await web.waitFor("the drop to sound", async () => (await tunesPlayed(game, again)).includes("lock"), 5000);
    assert.equal((await seen(game)).made, 1, "a second audio context was made");

    // Off again: the context is suspended and nothing more plays.
    const running = (await seen(game)).suspended;
    await game.click("#sound");
    assert.equal((await seen(game)).suspended, running + 1, "turning sound off left the context running");
    const off = (await seen(game)).played;
    await press(game, "Space", 3);
    await pause(500);
    assert.equal((await seen(game)).played, off, "a sound played with sound off");
    assert.deepEqual(game.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});

// openGame with the stand-in in place before the page's own scripts run.
async function openGameWithStandIn(session, url) {
  const page = await web.newPage(session.browser);
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  page.problems = problems;
  await page.evaluateOnNewDocument(audioStandIn, Rate);
  await page.goto(url);
  await shows(page, menuOpen, DemoArea, "the menu");
  return page;
}
