// Tabs of earlier builds of the page, left open beside a later one: each
// runs in an empty page of the same site and does to the storage what that
// build does, so that a check can put the later page's saves between its
// steps.
"use strict";

const fs = require("node:fs");
const path = require("node:path");

const previousStorage = fs.readFileSync(path.join(__dirname, "fixtures/previous-storage.js"), "utf8");

// The IDBFS-era page (Emscripten's IDBFS kept its folder in the store), step
// by step: it loads every entry that has a timestamp; a save reads the
// stored log in a transaction of its own and puts the tab's new records
// after it in its folder, then, in further transactions, lists the entries
// that have a timestamp, writes each of its files that changed and deletes
// each of those entries its folder lacks. Around a save it holds the lock
// "brixel-ai-results" where the browser has locks. A save given hold waits
// after its read until letGo().
function idbfsEraTab() {
  const folder = "/home/web_user";
  const log = `${folder}/Results.txt`;
  const files = new Map(); // path: { timestamp, mode, contents }, as IDBFS stores it
  let from = 0; // the log's size at the last load or save
  let db = null; // IDBFS keeps its database open for good
  const done = (request) =>
    new Promise((resolve, reject) => {
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  const committed = (transaction) =>
    new Promise((resolve, reject) => {
      transaction.oncomplete = resolve;
      transaction.onabort = () => reject(transaction.error);
    });
  const store = async (mode) => {
    if (db === null) {
      const request = indexedDB.open(folder, 21);
      request.onupgradeneeded = () => {
        request.result.createObjectStore("FILE_DATA").createIndex("timestamp", "timestamp", { unique: false });
      };
      db = await done(request);
    }
    return db.transaction(["FILE_DATA"], mode).objectStore("FILE_DATA");
  };
  const remoteSet = async () => {
    const index = (await store("readonly")).index("timestamp");
    const entries = new Map();
    await new Promise((resolve, reject) => {
      const request = index.openKeyCursor();
      request.onsuccess = () => {
        const cursor = request.result;
        if (!cursor) {
          resolve();
          return;
        }
        entries.set(cursor.primaryKey, cursor.key);
        cursor.continue();
      };
      request.onerror = () => reject(request.error);
    });
    return entries;
  };
  const logBytes = () => (files.has(log) ? files.get(log).contents : new Uint8Array(0));
  const joined = (a, b) => {
    const both = new Uint8Array(a.length + b.length);
    both.set(a);
    both.set(b, a.length);
    return both;
  };
  window.oldTab = {
    waiting: false,
    async load() {
      const remote = await remoteSet();
      const s = await store("readonly");
      const keys = [...remote.keys()];
      const entries = await Promise.all(keys.map((key) => done(s.get(key))));
      keys.forEach((key, i) => files.set(key, entries[i]));
      from = logBytes().length;
    },
    // The game appends a record to the log in the tab's folder.
    append(text) {
      files.set(log, { timestamp: new Date(), mode: 33188, contents: joined(logBytes(), new TextEncoder().encode(text)) });
    },
    log() {
      return new TextDecoder().decode(logBytes());
    },
    async save(lock, hold) {
      const work = async () => {
        const stored = await done((await store("readonly")).get(log));
        const base = stored && stored.contents ? stored.contents : new Uint8Array(0);
        const merged = joined(base, logBytes().subarray(Math.min(from, logBytes().length)));
        files.set(log, { timestamp: new Date(), mode: 33188, contents: merged });
        if (hold) {
          await new Promise((go) => {
            window.oldTab.letGo = go;
            window.oldTab.waiting = true;
          });
          window.oldTab.waiting = false;
        }
        const remote = await remoteSet();
        const s = await store("readwrite");
        for (const [key, entry] of files) {
          const was = remote.get(key);
          if (!was || was.getTime() !== entry.timestamp.getTime()) {
            s.put(entry, key);
          }
        }
        for (const key of remote.keys()) {
          if (!files.has(key)) {
            s.delete(key);
          }
        }
        await committed(s.transaction);
        from = merged.length;
      };
      return lock ? navigator.locks.request("brixel-ai-results", work) : work();
    },
  };
}

// The previous build's own storage code, with stand-ins for the page's
// memory file system and its line of text.
function previousBuildTab(code) {
  const files = new Map();
  window.FS = {
    readFile(name) {
      if (!files.has(name)) {
        throw new Error(`${name}: no such file`);
      }
      return files.get(name);
    },
    writeFile(name, bytes) {
      files.set(name, new Uint8Array(bytes));
    },
  };
  window.said = [];
  window.brixelPage = { say: (text) => window.said.push(text), unsay() {} };
  (0, eval)(code);
  const folder = "/home/web_user";
  const log = `${folder}/Results.txt`;
  let from = 0; // as the game's side kept it: the log's size at the last good load or save
  const size = () => (files.has(log) ? files.get(log).length : 0);
  window.oldTab = {
    async load() {
      const problem = await brixelStorage.load(folder, log);
      from = size();
      return problem;
    },
    append(text) {
      const now = files.has(log) ? files.get(log) : new Uint8Array(0);
      const added = new TextEncoder().encode(text);
      const both = new Uint8Array(now.length + added.length);
      both.set(now);
      both.set(added, now.length);
      files.set(log, both);
    },
    log() {
      return files.has(log) ? new TextDecoder().decode(files.get(log)) : "";
    },
    async save() {
      const problem = await brixelStorage.save(folder, log, from);
      if (problem === null) {
        from = size();
      }
      return problem;
    },
  };
}

// Opens a tab of an earlier build ("idbfs" or "previous") at the blank page
// of the site and loads the stored log into it.
async function openEarlierTab(browser, blankUrl, build) {
  const tab = await browser.newPage();
  tab.problems = [];
  tab.on("pageerror", (e) => tab.problems.push(e.message));
  await tab.goto(blankUrl);
  if (build === "idbfs") {
    await tab.evaluate(idbfsEraTab);
  } else {
    await tab.evaluate(previousBuildTab, previousStorage);
  }
  await tab.evaluate(() => window.oldTab.load());
  return tab;
}

module.exports = { openEarlierTab };
