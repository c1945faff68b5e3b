// The results log in the browser's storage (IndexedDB), laid out as earlier
// versions of the page kept it: a database named after the game's folder, a
// store FILE_DATA, and the log under its full path as { timestamp, mode,
// contents }. Only the log is read or written, and nothing stored is lost:
// an entry in the log's place that is not a file is moved aside, under a
// name of its own, and a new log begins.
//
// The page's own copy of the log (in its memory file system) is what the
// game appends to. Every save reads the stored log and writes it back with
// the bytes this page appended since its last good save, in one read-write
// transaction: other tabs' saves take turns with it, and one that fails
// leaves both the stored log and the page's copy as they were, so that the
// next save that works writes everything since.
//
// Each step settles: whatever the browser refuses, throws or abandons comes
// back as a problem, never as a wait without end or an uncaught error.
var brixelStorage = (function () {
  var version = 21;
  var storeName = "FILE_DATA";
  var fileMode = 33188; // a regular file, rw-r--r--
  // The line is cut to the page's width: what matters comes first.
  var notAFile = "the stored one is not a file and could not be kept aside; ";
  // The notice this code put up, to take down once saving works.
  var notice = "";

  function say(text) {
    notice = text;
    brixelPage.say(text);
  }

  function unsay() {
    if (notice !== "") {
      brixelPage.unsay(notice);
      notice = "";
    }
  }

  function reason(problem) {
    if (problem && problem.message) {
      return problem.message;
    }
    if (problem && problem.name) {
      return problem.name;
    }
    return String(problem);
  }

  function openDatabase(name) {
    return new Promise(function (done, fail) {
      var settled = false;
      var request = indexedDB.open(name, version);
      request.onupgradeneeded = function () {
        try {
          var db = request.result;
          var store = db.objectStoreNames.contains(storeName)
            ? request.transaction.objectStore(storeName)
            : db.createObjectStore(storeName);
          if (!store.indexNames.contains("timestamp")) {
            store.createIndex("timestamp", "timestamp", { unique: false });
          }
        } catch (e) {
          settled = true;
          fail(e);
          abandon(request.transaction);
        }
      };
      request.onsuccess = function () {
        if (settled) {
          request.result.close();
          return;
        }
        settled = true;
        done(request.result);
      };
      request.onerror = function (event) {
        event.preventDefault();
        settled = true;
        fail(request.error || new Error("the browser's storage did not open"));
      };
      // Only a tab of a much older page could hold it so; it may never let go.
      request.onblocked = function () {
        settled = true;
        fail(new Error("another tab holds the browser's storage"));
      };
    });
  }

  function abandon(transaction) {
    try {
      transaction.abort();
    } catch (e) {
      // It has already ended; its own handlers tell how.
    }
  }

  // Runs work(store, finish) in one read-write transaction on the database
  // and resolves with what was given to finish once that is committed. The
  // steps of work run through step(), which turns a throw into an abort.
  async function transact(name, work) {
    var db = await openDatabase(name);
    try {
      return await new Promise(function (done, fail) {
        var result;
        var problem = null;
        var transaction = db.transaction([storeName], "readwrite");
        var step = function (then) {
          return function (event) {
            try {
              then(event);
            } catch (e) {
              problem = problem || e;
              abandon(transaction);
            }
          };
        };
        transaction.oncomplete = function () {
          if (result === undefined) {
            fail(new Error("the browser's storage left the save unfinished"));
          } else {
            done(result);
          }
        };
        // A request that fails aborts the transaction: onabort follows.
        transaction.onerror = function (event) {
          problem = problem || event.target.error;
        };
        transaction.onabort = function () {
          fail(problem || transaction.error || new Error("the browser abandoned the save"));
        };
        step(function () {
          work(transaction.objectStore(storeName), step, function (value) {
            result = value;
          });
        })();
      });
    } finally {
      db.close();
    }
  }

  function isFile(entry) {
    return (
      entry !== null &&
      typeof entry === "object" &&
      ArrayBuffer.isView(entry.contents) &&
      (entry.mode === undefined || (entry.mode & 61440) === 32768)
    );
  }

  function bytesOf(entry) {
    var c = entry.contents;
    return new Uint8Array(c.buffer, c.byteOffset, c.byteLength);
  }

  // The first of base, base-2, base-3... that names nothing in the store.
  function freeName(store, base, n, step, then) {
    var name = n === 1 ? base : base + "-" + n;
    var request = store.count(name);
    request.onsuccess = step(function () {
      if (request.result === 0) {
        then(name);
      } else {
        freeName(store, base, n + 1, step, then);
      }
    });
  }

  // Reads the stored log in a transaction's store, then(bytes, aside).
  // Something under its name that is not a file is moved to a name of its
  // own (add never overwrites) and the log starts anew; seen.notAFile tells
  // that, should the move fail.
  function readLog(store, key, step, seen, then) {
    var request = store.get(key);
    request.onsuccess = step(function () {
      var entry = request.result;
      if (entry === undefined) {
        then(new Uint8Array(0), null);
      } else if (isFile(entry)) {
        then(bytesOf(entry), null);
      } else {
        seen.notAFile = true;
        var stamp = new Date().toISOString().slice(0, 19).replace(/[-:]/g, "").replace("T", "-");
        freeName(store, key + ".kept-" + stamp, 1, step, function (aside) {
          store.add(entry, aside).onsuccess = step(function () {
            store.delete(key).onsuccess = step(function () {
              then(new Uint8Array(0), aside);
            });
          });
        });
      }
    });
  }

  function sayAside(aside) {
    var name = aside.slice(aside.lastIndexOf("/") + 1);
    notice = "";
    brixelPage.say("A new Results.txt begins: the stored one was not a file and is kept aside as " + name + ".");
  }

  function sayRefused(what, problem, when) {
    say(what + "the page keeps the records and tries again " + when + " (" + reason(problem) + ").");
  }

  function readLocal(path) {
    try {
      return FS.readFile(path);
    } catch (e) {
      return new Uint8Array(0);
    }
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) {
      return false;
    }
    for (var i = 0; i < a.length; i++) {
      if (a[i] !== b[i]) {
        return false;
      }
    }
    return true;
  }

  function joined(a, b) {
    var both = new Uint8Array(a.length + b.length);
    both.set(a);
    both.set(b, a.length);
    return both;
  }

  // The files of a folder, each stored under its full path, as the
  // settings' folder is kept: loaded whole into the page's folder, and kept
  // file by file as the page's folder has them. Nothing stored is dropped.
  var folderNotice = "";

  function sayFolder(text) {
    folderNotice = text;
    brixelPage.say(text);
  }

  function inFolder(folder) {
    return IDBKeyRange.bound(folder + "/", folder + "/\uffff");
  }

  function filesOf(folder) {
    var files = [];
    FS.readdir(folder).forEach(function (name) {
      var path = folder + "/" + name;
      if (name !== "." && name !== ".." && FS.isFile(FS.stat(path).mode)) {
        files.push({ path: path, bytes: FS.readFile(path) });
      }
    });
    return files;
  }

  // Puts each file in the store; something under a file's name that is no
  // file is moved to a name of its own first.
  function putFiles(store, files, step, then) {
    if (files.length === 0) {
      then();
      return;
    }
    var file = files[0];
    var put = function () {
      store.put({ timestamp: new Date(), mode: fileMode, contents: file.bytes }, file.path).onsuccess = step(function () {
        putFiles(store, files.slice(1), step, then);
      });
    };
    var request = store.get(file.path);
    request.onsuccess = step(function () {
      var entry = request.result;
      if (entry === undefined || isFile(entry)) {
        put();
        return;
      }
      freeName(store, file.path + ".kept", 1, step, function (aside) {
        store.add(entry, aside).onsuccess = step(put);
      });
    });
  }

  var folders = {
    // Brings the stored files of folder into the page's folder of that
    // name; resolves with what the storage refused, or null.
    loadFolder: async function (database, folder) {
      try {
        var found = await transact(database, function (store, step, finish) {
          var files = [];
          var request = store.openCursor(inFolder(folder));
          request.onsuccess = step(function () {
            var cursor = request.result;
            if (!cursor) {
              finish(files);
              return;
            }
            if (isFile(cursor.value) && cursor.key.indexOf("/", folder.length + 1) < 0) {
              files.push({ path: cursor.key, bytes: bytesOf(cursor.value) });
            }
            cursor.continue();
          });
        });
        FS.mkdirTree(folder);
        found.forEach(function (file) {
          FS.writeFile(file.path, file.bytes);
        });
        return null;
      } catch (e) {
        sayFolder("Settings not loaded: this browser refuses storage; they hold for this visit (" + reason(e) + ").");
        return reason(e);
      }
    },

    // Stores the files of the page's folder; resolves with what the
    // storage refused, or null.
    keepFolder: async function (database, folder) {
      try {
        var files = filesOf(folder);
        await transact(database, function (store, step, finish) {
          putFiles(store, files, step, function () {
            finish(true);
          });
        });
        if (folderNotice !== "") {
          brixelPage.unsay(folderNotice);
          folderNotice = "";
        }
        return null;
      } catch (e) {
        sayFolder("Settings not saved: they hold for this visit (" + reason(e) + ").");
        return reason(e);
      }
    },
  };

  return {
    loadFolder: folders.loadFolder,
    keepFolder: folders.keepFolder,

    // Loads the stored log into the page's copy at path. Resolves with what
    // the storage refused, or null.
    load: async function (database, path) {
      var seen = {};
      try {
        var found = await transact(database, function (store, step, finish) {
          readLog(store, path, step, seen, function (bytes, aside) {
            finish({ bytes: bytes, aside: aside });
          });
        });
        if (found.bytes.length > 0) {
          FS.writeFile(path, found.bytes);
        }
        if (found.aside) {
          sayAside(found.aside);
        }
        return null;
      } catch (e) {
        sayRefused("Results.txt not loaded: " + (seen.notAFile ? notAFile : "this browser refuses storage; "), e, "after each game");
        return reason(e);
      }
    },

    // Saves the page's copy of the log at path: the stored log, then what
    // the copy gained after its first `from` bytes. On success the copy
    // becomes what was stored. Resolves with what the storage refused, or
    // null.
    save: async function (database, path, from) {
      var local = readLocal(path);
      var added = local.subarray(Math.min(from, local.length));
      if (added.length === 0) {
        return null;
      }
      var seen = {};
      try {
        var saved = await transact(database, function (store, step, finish) {
          readLog(store, path, step, seen, function (bytes, aside) {
            var merged = joined(bytes, added);
            var put = store.put({ timestamp: new Date(), mode: fileMode, contents: merged }, path);
            put.onsuccess = step(function () {
              finish({ merged: merged, aside: aside });
            });
          });
        });
        // Anything appended while the save ran follows what was stored.
        var now = readLocal(path);
        var copy = joined(saved.merged, now.subarray(Math.min(local.length, now.length)));
        if (!sameBytes(copy, now)) {
          FS.writeFile(path, copy);
        }
        unsay();
        if (saved.aside) {
          sayAside(saved.aside);
        }
        return null;
      } catch (e) {
        sayRefused("Results.txt not saved: " + (seen.notAFile ? notAFile : ""), e, "after the next game");
        return reason(e);
      }
    },
  };
})();
