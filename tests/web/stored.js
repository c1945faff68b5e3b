// What the storage checks share: a browser storage that refuses, the entries
// the storage holds as the page and earlier builds laid them out, and
// entries put there before the page opens.
"use strict";

const assert = require("node:assert/strict");
const { shows, menuOpen, DemoArea } = require("./play.js");

const Folder = "/home/web_user";
// The log where every build of the page keeps it, and the page's own entry.
const LogKey = `${Folder}/Results.txt`;
const OwnKey = `${LogKey}#records`;

// A stand-in for a browser whose storage refuses, in the way window.refusal
// names, while it names one: at the opening, at once or later; a write
// thrown back; a write the browser abandons with its transaction, as it does
// over quota; a record's room not granted when something is set aside.
function refusingStorage(refusal) {
  window.refusal = refusal;
  const refused = () => new DOMException("refused for this test", "QuotaExceededError");
  const open = IDBFactory.prototype.open;
  IDBFactory.prototype.open = function (...args) {
    if (window.refusal === "open throws") {
      throw refused();
    }
    if (window.refusal === "open fails") {
      const request = { error: refused() };
      setTimeout(() => request.onerror({ target: request, preventDefault() {} }));
      return request;
    }
    return open.apply(this, args);
  };
  for (const name of ["put", "add"]) {
    const write = IDBObjectStore.prototype[name];
    IDBObjectStore.prototype[name] = function (...args) {
      if (window.refusal === `${name} throws`) {
        throw refused();
      }
      const request = write.apply(this, args);
      if (window.refusal === `${name} aborts`) {
        this.transaction.abort();
      }
      return request;
    };
  }
}

// Every entry the storage holds, past the stand-in: file contents as text,
// dates as their time, anything else as it is.
async function storedEntries(page) {
  return page.evaluate(async (folder) => {
    const describe = (value) => {
      if (ArrayBuffer.isView(value)) {
        return { text: new TextDecoder("latin1").decode(value) };
      }
      if (value instanceof Date) {
        return { time: value.getTime() };
      }
      if (value !== null && typeof value === "object") {
        return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, describe(v)]));
      }
      return value;
    };
    const refusal = window.refusal;
    window.refusal = null;
    try {
      const db = await new Promise((done, fail) => {
        const request = indexedDB.open(folder);
        request.onsuccess = () => done(request.result);
        request.onerror = () => fail(request.error);
      });
      try {
        if (!db.objectStoreNames.contains("FILE_DATA")) {
          return {};
        }
        const store = db.transaction(["FILE_DATA"], "readonly").objectStore("FILE_DATA");
        const all = (request) =>
          new Promise((done, fail) => {
            request.onsuccess = () => done(request.result);
            request.onerror = () => fail(request.error);
          });
        const [keys, values] = await Promise.all([all(store.getAllKeys()), all(store.getAll())]);
        return Object.fromEntries(keys.map((key, i) => [key, describe(values[i])]));
      } finally {
        db.close();
      }
    } finally {
      window.refusal = refusal;
    }
  }, Folder);
}

// The log as stored, or null when there is none: the page's own entry, and
// the copy earlier builds read beside it, the same bytes as a file of theirs.
async function storedLog(page) {
  const entries = await storedEntries(page);
  const own = entries[OwnKey];
  const copy = entries[LogKey];
  if (own === undefined && copy === undefined) {
    return null;
  }
  assert.deepEqual(Object.keys(own || {}).sort(), ["contents", "layout"], "the page's own entry");
  assert.equal(own.layout, 2);
  assert.ok(copy && copy.timestamp && copy.mode === 33188, "the earlier builds' copy is a file of theirs");
  assert.equal(copy.contents.text, own.contents.text, "the earlier builds' copy");
  return own.contents.text;
}

// The entries set aside, by name.
async function keptAside(page) {
  const entries = await storedEntries(page);
  return Object.fromEntries(Object.entries(entries).filter(([key]) => key.startsWith(`${LogKey}.kept-`)));
}

// How the page keeps an entry it set aside.
function keptAs(entry, from = LogKey) {
  return { layout: 2, kept: entry, from };
}

// Puts entries ({ key: value }) in the storage from a page of the site, as
// pages store them (a timestamp given as a number stored as a date, a
// contents given as text stored as bytes); a value of undefined deletes.
async function putStored(page, entries) {
  await page.evaluate(
    (folder, list) =>
      new Promise((done, fail) => {
        const stored = (value) => {
          if (value === null || typeof value !== "object") {
            return value;
          }
          const copy = { ...value };
          if (typeof copy.timestamp === "number") {
            copy.timestamp = new Date(copy.timestamp);
          }
          if (typeof copy.text === "string") {
            copy.contents = new TextEncoder().encode(copy.text);
            delete copy.text;
          }
          return copy;
        };
        const request = indexedDB.open(folder, 21);
        request.onupgradeneeded = () => {
          request.result.createObjectStore("FILE_DATA").createIndex("timestamp", "timestamp", { unique: false });
        };
        request.onsuccess = () => {
          const db = request.result;
          const transaction = db.transaction(["FILE_DATA"], "readwrite");
          const store = transaction.objectStore("FILE_DATA");
          for (const [key, value] of list) {
            if (value === "(delete)") {
              store.delete(key);
            } else {
              store.put(stored(value), key);
            }
          }
          transaction.oncomplete = () => {
            db.close();
            done();
          };
          transaction.onabort = () => fail(transaction.error);
        };
        request.onerror = () => fail(request.error);
      }),
    Folder,
    Object.entries(entries).map(([key, value]) => [key, value === undefined ? "(delete)" : value]),
  );
}

// Puts entries in the storage, then opens the page anew.
async function reloadWithStored(page, entries) {
  await putStored(page, entries);
  await page.reload();
  await shows(page, menuOpen, DemoArea, "the menu after a reload");
}

// How storedEntries shows an entry put there by putStored.
function seededAsStored(entry) {
  if (entry === null || typeof entry !== "object") {
    return entry;
  }
  const shown = { ...entry };
  if (typeof entry.timestamp === "number") {
    shown.timestamp = { time: entry.timestamp };
  }
  if (typeof entry.text === "string") {
    shown.contents = { text: entry.text };
    delete shown.text;
  }
  return shown;
}

async function noticeOf(page) {
  return page.$eval("#notice", (e) => e.textContent);
}

module.exports = {
  Folder,
  LogKey,
  OwnKey,
  refusingStorage,
  storedEntries,
  storedLog,
  keptAside,
  keptAs,
  putStored,
  reloadWithStored,
  seededAsStored,
  noticeOf,
};
