// The settings in the browser page, in headless Chromium: the page's
// Settings button opens the settings screen the desktop draws; drop moved
// to j drops with j and Space no longer, after a reload and a restart too;
// a stored settings file of random bytes gives the first keys and a note,
// and stays as it was until a setting changes, then is kept aside; the
// Sound box is the settings' Sound; and the on-screen controls vibrate once
// vibration is on.
"use strict";

const assert = require("node:assert/strict");
const path = require("node:path");
const { test } = require("node:test");
const web = require("./browser.js");
const {
  buildTool,
  DemoArea,
  fieldCells,
  menuOpen,
  openGame,
  pause,
  press,
  shows,
  showsMenuParts,
  twinPicture,
} = require("./play.js");

const SettingsPath = "/home/web_user/.config/brixel-ai/settings.txt";
// The lines from the key repeat down differ from the window's: the page
// asks no desktop, and offers vibration where the window has fullscreen
// and a size.
const PageLines = { x0: 0, y0: 245, x1: 639, y1: 479 };

function settingsPicture(name, sets) {
  return twinPicture(`${name}.png`, buildTool("settings_snapshot"), sets);
}

// The stored entries of the settings' folder, path to text or entry.
async function storedSettings(page) {
  return page.evaluate(
    (folder) =>
      new Promise((done, fail) => {
        const request = indexedDB.open("/home/web_user");
        request.onsuccess = () => {
          const db = request.result;
          const found = {};
          const cursor = db.transaction(["FILE_DATA"]).objectStore("FILE_DATA").openCursor();
          cursor.onsuccess = () => {
            const c = cursor.result;
            if (!c) {
              db.close();
              done(found);
              return;
            }
            if (String(c.key).startsWith(folder)) {
              found[c.key] = Array.from(c.value.contents);
            }
            c.continue();
          };
          cursor.onerror = () => fail(cursor.error);
        };
        request.onerror = () => fail(request.error);
      }),
    path.posix.dirname(SettingsPath) + "/",
  );
}

const text = (bytes) => Buffer.from(bytes).toString("latin1");

async function settingsOffered(page) {
  return page.$eval("#settings", (b) => !b.disabled);
}

async function openSettings(page, want) {
  assert.ok(await settingsOffered(page), "the Settings button is not offered");
  await page.click("#settings");
  await shows(page, want, PageLines, "the settings screen");
}

// Plays the game alone from the menu: `still` does not drop the piece,
// `drops` does; then q ends it and Enter leaves the results.
async function dropsWith(page, still, drops) {
  await press(page, "ArrowDown");
  await press(page, "Enter");
  await web.waitFor("the game", async () => (await fieldCells(page, 180)).some((column) => column.some((c) => c)));
  const bottom = async () => (await fieldCells(page, 180)).some((column) => column[19]);
  assert.equal(await bottom(), false, "a cell on the bottom row as the game began");
  await press(page, still);
  await pause(300);
  assert.equal(await bottom(), false, `${still} dropped the piece`);
  await press(page, drops);
  await web.waitFor(`${drops} to drop the piece`, bottom, 3000);
  await press(page, "q");
  await pause(2500);
  await press(page, "Enter");
  await shows(page, menuOpen, DemoArea, "the menu after the game");
}

test("the Settings button opens the settings; drop moved to j drops with j and Space no longer, after a reload and a restart", async () => {
  const first = settingsPicture("first", []);
  const own = settingsPicture("own", ["alone.drop=j"]);
  const server = await web.servePage();
  const session = await web.openBrowser("settings");
  const profile = path.join(session.folder, "profile");
  try {
    let page = await openGame(session, server.url);
    await openSettings(page, first);
    await press(page, "ArrowDown", 5);
    await press(page, "Enter");
    await press(page, "x"); // already the key to turn clockwise: refused
    await pause(200);
    await press(page, "j");
    await press(page, "Escape");
    await shows(page, menuOpen, DemoArea, "the menu after the settings");
    await openSettings(page, own);
    await press(page, "Escape");
    await shows(page, menuOpen, DemoArea, "the menu after the settings");
    const stored = await storedSettings(page);
    assert.match(text(stored[SettingsPath]), /\nalone\.drop = j\n/);
    assert.match(text(stored[SettingsPath]), /\nalone\.clockwise = x\n/);
    await dropsWith(page, "Space", "j");

    await page.reload();
    await shows(page, menuOpen, DemoArea, "the menu after a reload");
    await dropsWith(page, "Space", "j");

    await session.browser.close();
    session.browser = await web.launchChromium(profile);
    page = await openGame(session, server.url);
    await openSettings(page, own);
    await press(page, "Escape");
    await dropsWith(page, "Space", "j");
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});

test("a stored settings file of random bytes gives the first keys and a note, and is kept aside at the first change", async () => {
  const first = settingsPicture("first", []);
  const server = await web.servePage();
  const session = await web.openBrowser("damaged");
  try {
    const page = await openGame(session, server.url);
    const rubbish = [0xff, ...Array.from({ length: 2000 }, () => Math.floor(Math.random() * 256))];
    await page.evaluate(
      (key, bytes) =>
        new Promise((done, fail) => {
          const request = indexedDB.open("/home/web_user");
          request.onsuccess = () => {
            const db = request.result;
            const transaction = db.transaction(["FILE_DATA"], "readwrite");
            transaction
              .objectStore("FILE_DATA")
              .put({ layout: 2, contents: new Uint8Array(bytes) }, key);
            transaction.oncomplete = () => {
              db.close();
              done();
            };
            transaction.onabort = () => fail(transaction.error);
          };
          request.onerror = () => fail(request.error);
        }),
      SettingsPath,
      rubbish,
    );
    await page.reload();
    await shows(page, menuOpen, DemoArea, "the menu after a reload");
    const notice = await page.$eval("#notice", (n) => n.textContent);
    assert.match(
      notice,
      /^brixel-ai: settings file \/home\/web_user\/\.config\/brixel-ai\/settings\.txt: line 1: it holds bytes that are not text; playing with the first settings, the file left as it is until a setting changes$/,
    );
    await dropsWith(page, "j", "Space");
    await openSettings(page, first);
    assert.deepEqual(await storedSettings(page), { [SettingsPath]: rubbish });

    await press(page, "ArrowDown", 9); // Sound
    await press(page, "Enter");
    await press(page, "Escape");
    await shows(page, menuOpen, DemoArea, "the menu after the settings");
    const stored = await storedSettings(page);
    assert.deepEqual(Object.keys(stored).sort(), [SettingsPath, `${SettingsPath}.damaged-1`]);
    assert.deepEqual(stored[`${SettingsPath}.damaged-1`], rubbish);
    assert.match(text(stored[SettingsPath]), /\nsound = on\n/);
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});

test("the Sound box and the settings' Sound are one setting, remembered over a reload", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("sound");
  try {
    const page = await openGame(session, server.url);
    const box = () => page.$eval("#sound", (b) => b.checked);
    assert.equal(await box(), false);
    await page.click("#sound");
    await web.waitFor("sound = on remembered", async () => {
      const stored = (await storedSettings(page))[SettingsPath];
      return stored && /\nsound = on\n/.test(text(stored));
    });
    await page.reload();
    await shows(page, menuOpen, DemoArea, "the menu after a reload");
    assert.equal(await box(), true, "sound was not on after a reload");
    await openSettings(page, settingsPicture("sound", ["sound=on"]));
    await press(page, "ArrowDown", 9);
    await press(page, "Enter");
    await web.waitFor("the box to follow the settings' Sound", async () => !(await box()));
    await press(page, "Escape");
    assert.match(text((await storedSettings(page))[SettingsPath]), /\nsound = off\n/);
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});

// A phone's on-screen control, tapped by one finger.
async function tapControl(page, cdp, label) {
  const [x, y] = await page.evaluate((label) => {
    const button = [...document.querySelectorAll(`[data-set="0"] button[aria-label="${label}"]`)].find(
      (b) => !b.closest("[hidden]"),
    );
    const r = button.getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2];
  }, label);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ id: 1, x, y }] });
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [{ id: 1, x, y }] });
  await pause(50);
}

test("once vibration is on, the controls on a phone's screen vibrate as pressed, also after a reload", async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("vibration");
  try {
    const page = await session.browser.newPage();
    page.problems = [];
    page.on("pageerror", (e) => page.problems.push(e.message));
    await page.emulate({
      viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: false },
      userAgent: await session.browser.userAgent(),
    });
    await page.evaluateOnNewDocument(() => {
      window.buzzes = [];
      navigator.vibrate = (pattern) => {
        window.buzzes.push(pattern);
        return true;
      };
    });
    await page.goto(server.url);
    await showsMenuParts(page, "the menu on a phone");
    const cdp = await page.createCDPSession();
    await tapControl(page, cdp, "Down");
    await tapControl(page, cdp, "Up");
    assert.deepEqual(await page.evaluate(() => window.buzzes), []);

    await page.tap("#settings");
    await pause(300);
    // The screen's controls: down to Vibration, A turns it on, B goes back.
    for (let i = 0; i < 10; i++) {
      await tapControl(page, cdp, "Down");
    }
    await tapControl(page, cdp, "Turn clockwise");
    await tapControl(page, cdp, "Turn anticlockwise");
    await showsMenuParts(page, "the menu after the settings");
    const before = (await page.evaluate(() => window.buzzes)).length;
    assert.ok(before > 0, "no control vibrated once vibration was on");
    await tapControl(page, cdp, "Down");
    assert.deepEqual((await page.evaluate(() => window.buzzes)).slice(before), [15]);
    assert.match(text((await storedSettings(page))[SettingsPath]), /\nvibration = on\n/);

    await page.reload();
    await showsMenuParts(page, "the menu after a reload");
    await tapControl(page, cdp, "Down");
    assert.deepEqual(await page.evaluate(() => window.buzzes), [15]);
    assert.deepEqual(page.problems, []);
  } finally {
    await session.close();
    await server.close();
  }
});
