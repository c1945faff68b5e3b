// The results log in the browser's storage (IndexedDB): a database named
// after the game's folder and a store FILE_DATA, opened as every build of the
// page has opened it, so that a tab of an earlier build never blocks this one.
//
// The log is kept twice in it. This layout's own entry, under the log's path
// and "#records", is { layout, contents }: it is the one this page reads and
// trusts. It has no timestamp, and earlier builds touch nothing but the log's
// path and entries with one (the IDBFS-era page lists, loads and deletes only
// those), so no tab of theirs can overwrite or delete it. Under the log's path
// the page keeps a copy as those builds keep the log, { timestamp, mode,
// contents }: a tab of theirs still open beside this one sees every record
// and appends to them, and what it appended is merged into this page's log at
// the next save, even where it wrote over a copy newer than the one it read.
// A build never writes over what it cannot read: an entry of a later layout
// is left as it is, and this page keeps its records, and says so.
//
// The page's memory file system holds the running game's copy, which the game
// appends to. Every save reads the stored log and writes it back with the
// bytes the page gained since its last good save, in one read-write
// transaction: other tabs' saves take turns with it, and one that fails
// leaves both the stored log and the page's records as they were, so that the
// next save that works writes everything since. Those records outlive the
// game: "Play again" makes a new game with a new file system, and the page
// puts them back after the stored log.
//
// Each step settles: whatever the browser refuses, throws or abandons comes
// back as a problem, never as a wait without end or an uncaught error.
var brixelStorage = (function () {
  var version = 21;
  var storeName = "FILE_DATA";
  var layout = 2;
  var ownSuffix = "#records";
  var fileMode = 33188; // a regular file, rw-r--r--
  // Earlier builds read the log and wrote it back in two steps under this
  // lock; a save waits for theirs, but not for ever.
  var lockName = "brixel-ai-results";
  var lockWaitMs = 3000;
  var empty = new Uint8Array(0);
  // Records of this page that no save has stored yet, and how much of the
  // running game's copy is stored.
  var held = empty;
  var savedLength = 0;
  // The line is cut to the page's width: what matters comes first.
  var notAFile = "the stored one is not a file and could not be kept aside; ";
  var later = "a later page of the game keeps them here (reload this one); ";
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

  // Runs work once this page holds the lock earlier builds save under, or
  // without it once that has taken too long or where there are no locks:
  // what they write is merged all the same.
  async function underLock(work) {
    var locks = navigator.locks;
    if (!locks || !locks.request) {
      return work();
    }
    var giveUp = new AbortController();
    var timer = setTimeout(function () {
      giveUp.abort();
    }, lockWaitMs);
    var ran = false;
    try {
      return await locks.request(lockName, { signal: giveUp.signal }, function () {
        ran = true;
        clearTimeout(timer);
        return work();
      });
    } catch (e) {
      if (ran) {
        throw e;
      }
      return work();
    } finally {
      clearTimeout(timer);
    }
  }

  // Runs work(store, step, finish) in one read-write transaction on the
  // database and resolves with what was given to finish once that is
  // committed. The steps of work run through step(), which turns a throw
  // into an abort.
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

  function isObject(entry) {
    return entry !== null && typeof entry === "object";
  }

  // A file as earlier builds store one.
  function isFile(entry) {
    return (
      isObject(entry) &&
      ArrayBuffer.isView(entry.contents) &&
      (entry.mode === undefined || (entry.mode & 61440) === 32768)
    );
  }

  function isOwn(entry) {
    return isObject(entry) && entry.layout === layout && ArrayBuffer.isView(entry.contents);
  }

  function laterLayout(entry) {
    return isObject(entry) && typeof entry.layout === "number" && entry.layout > layout ? entry.layout : 0;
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

  // Moves the entry under key to a name of its own beside the log (add
  // never overwrites), wrapped in this layout so that no earlier build's tab
  // deletes it, then(name).
  function setAside(store, path, key, entry, step, then) {
    var stamp = new Date().toISOString().slice(0, 19).replace(/[-:]/g, "").replace("T", "-");
    freeName(store, path + ".kept-" + stamp, 1, step, function (aside) {
      store.add({ layout: layout, kept: entry, from: key }, aside).onsuccess = step(function () {
        store.delete(key).onsuccess = step(function () {
          then(aside);
        });
      });
    });
  }

  // Entries the previous build set aside keep the timestamp they had, which
  // puts them within reach of an IDBFS-era tab; wrapped, they are out of it.
  function wrapEarlierAsides(store, path, step, then) {
    var prefix = path + ".kept-";
    var request = store.openCursor(IDBKeyRange.bound(prefix, prefix + "\uffff"));
    request.onsuccess = step(function () {
      var cursor = request.result;
      if (!cursor) {
        then();
        return;
      }
      var value = cursor.value;
      if (isObject(value) && value.timestamp !== undefined && value.layout === undefined) {
        cursor.update({ layout: layout, kept: value, from: path });
      }
      cursor.continue();
    });
  }

  function startsWith(bytes, start) {
    return start.length <= bytes.length && sameBytes(bytes.subarray(0, start.length), start);
  }

  // A log's records: each begins with an empty line, and none holds one.
  function records(bytes) {
    var list = [];
    var start = 0;
    for (var i = 1; i < bytes.length; i++) {
      if (bytes[i] === 10 && bytes[i - 1] === 10) {
        list.push(bytes.subarray(start, i));
        start = i;
      }
    }
    if (bytes.length > 0) {
      list.push(bytes.subarray(start));
    }
    return list;
  }

  // What tabs of earlier builds added to their copy of the log since this
  // page wrote it as ours: they append to the copy they read, and one that
  // read before this page wrote and wrote after put its records after an
  // older log, whose records ours begins with.
  function addedSince(ours, copy) {
    if (copy === null || startsWith(ours, copy)) {
      return empty;
    }
    if (startsWith(copy, ours)) {
      return copy.subarray(ours.length);
    }
    var mine = records(ours);
    var theirs = records(copy);
    var n = 0;
    while (n < mine.length && n < theirs.length && sameBytes(mine[n], theirs[n])) {
      n++;
    }
    return n < theirs.length ? copy.subarray(theirs[n].byteOffset - copy.byteOffset) : empty;
  }

  // Reads the stored log in a transaction's store, then({ bytes, asides,
  // anew }). Without an entry of this layout the earlier builds' log is the
  // log; with one, what they added to it since follows. An entry of neither
  // kind is set aside; one of a later layout stops the transaction, which
  // seen.later tells, as seen.notAFile tells a move that failed.
  function readLog(store, path, step, seen, then) {
    var ownKey = path + ownSuffix;
    var ownRequest = store.get(ownKey);
    var copyRequest = store.get(path);
    var asides = [];
    copyRequest.onsuccess = step(function () {
      var own = ownRequest.result;
      var copy = copyRequest.result;
      seen.later = laterLayout(own);
      if (seen.later) {
        throw new Error("stored in layout " + seen.later);
      }
      var ours = isOwn(own) ? bytesOf(own) : null;
      var finish = function (theirs) {
        var bytes = ours === null ? theirs || empty : joined(ours, addedSince(ours, theirs));
        then({ bytes: bytes, asides: asides, anew: ours === null && copy !== undefined && !isFile(copy) });
      };
      var withCopy = function () {
        if (copy === undefined) {
          finish(null);
        } else if (isFile(copy)) {
          finish(bytesOf(copy));
        } else {
          seen.notAFile = true;
          setAside(store, path, path, copy, step, function (aside) {
            asides.push(aside);
            finish(null);
          });
        }
      };
      if (own !== undefined && ours === null) {
        setAside(store, path, ownKey, own, step, function (aside) {
          asides.push(aside);
          withCopy();
        });
      } else {
        withCopy();
      }
    });
  }

  function sayAside(result) {
    if (result.asides.length === 0) {
      return;
    }
    var names = result.asides
      .map(function (aside) {
        return aside.slice(aside.lastIndexOf("/") + 1);
      })
      .join(" and ");
    notice = "";
    if (result.anew) {
      brixelPage.say("A new Results.txt begins: the stored one was not a file and is kept aside as " + names + ".");
    } else {
      brixelPage.say("Results.txt goes on: what the page could not read in its place is kept aside as " + names + ".");
    }
  }

  function sayRefused(what, seen, problem, when) {
    var why = seen.later ? later : seen.notAFile ? notAFile : "";
    say(what + why + "the page keeps the records and tries again " + when + " (" + reason(problem) + ").");
  }

  function readLocal(fs, path) {
    try {
      return fs.readFile(path);
    } catch (e) {
      return empty;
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

  // The settings' folder, each file under its full path in this layout's
  // own entries ({ layout, contents }, no timestamp: out of an earlier
  // build's reach, as the log's own entry is): loaded whole into a game's
  // folder, and kept file by file as the game's folder has them. Nothing
  // stored is dropped: an entry in a file's place that is no file of this
  // layout is set aside first, and one of a later layout is left as it is.
  var folderNotice = "";

  function sayFolder(text) {
    folderNotice = text;
    brixelPage.say(text);
  }

  function inFolder(folder) {
    return IDBKeyRange.bound(folder + "/", folder + "/\uffff");
  }

  function filesOf(fs, folder) {
    var files = [];
    fs.readdir(folder).forEach(function (name) {
      var path = folder + "/" + name;
      if (name !== "." && name !== ".." && fs.isFile(fs.stat(path).mode)) {
        files.push({ path: path, bytes: fs.readFile(path) });
      }
    });
    return files;
  }

  function putFiles(store, files, step, then) {
    if (files.length === 0) {
      then();
      return;
    }
    var file = files[0];
    var put = function () {
      store.put({ layout: layout, contents: file.bytes }, file.path).onsuccess = step(function () {
        putFiles(store, files.slice(1), step, then);
      });
    };
    var request = store.get(file.path);
    request.onsuccess = step(function () {
      var entry = request.result;
      if (laterLayout(entry)) {
        throw new Error("a later page of the game keeps them here (reload this one)");
      }
      if (entry === undefined || isOwn(entry)) {
        put();
      } else {
        setAside(store, file.path, file.path, entry, step, function () {
          put();
        });
      }
    });
  }

  var folders = {
    // Brings the stored files of folder into the same folder of a game's
    // file system fs; resolves with what the storage refused, or null.
    loadFolder: async function (fs, database, folder) {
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
            if (isOwn(cursor.value) && cursor.key.indexOf("/", folder.length + 1) < 0) {
              files.push({ path: cursor.key, bytes: bytesOf(cursor.value) });
            }
            cursor.continue();
          });
        });
        fs.mkdirTree(folder);
        found.forEach(function (file) {
          fs.writeFile(file.path, file.bytes);
        });
        return null;
      } catch (e) {
        sayFolder("Settings not loaded: this browser refuses storage; they hold for this visit (" + reason(e) + ").");
        return reason(e);
      }
    },

    // Stores the files of folder in fs; resolves with what the storage
    // refused, or null.
    keepFolder: async function (fs, database, folder) {
      try {
        var files = filesOf(fs, folder);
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
    // For what the page keeps beside the log in this layout (replays.js).
    own: {
      layout: layout,
      transact: transact,
      isOwn: isOwn,
      laterLayout: laterLayout,
      bytesOf: bytesOf,
      reason: reason,
    },

    // Loads the stored log into a new game's copy at path in its file system
    // fs, followed by the records the page holds. Resolves with what the
    // storage refused, or null.
    load: async function (fs, database, path) {
      var seen = {};
      var stored = empty;
      var problem = null;
      try {
        var found = await underLock(function () {
          return transact(database, function (store, step, finish) {
            wrapEarlierAsides(store, path, step, function () {
              readLog(store, path, step, seen, finish);
            });
          });
        });
        stored = found.bytes;
        sayAside(found);
      } catch (e) {
        sayRefused("Results.txt not loaded: " + (seen.later || seen.notAFile ? "" : "this browser refuses storage; "), seen, e, "after each game");
        problem = reason(e);
      }
      var copy = joined(stored, held);
      if (copy.length > 0) {
        fs.writeFile(path, copy);
      }
      savedLength = stored.length;
      return problem;
    },

    // Saves the game's copy of the log at path: the stored log, then what
    // the copy gained since its last good save. On success the copy becomes
    // what was stored. Resolves with what the storage refused, or null.
    save: async function (fs, database, path) {
      var local = readLocal(fs, path);
      var added = local.subarray(Math.min(savedLength, local.length));
      if (added.length === 0) {
        return null;
      }
      var seen = {};
      try {
        var saved = await underLock(function () {
          return transact(database, function (store, step, finish) {
            readLog(store, path, step, seen, function (result) {
              var merged = joined(result.bytes, added);
              store.put({ layout: layout, contents: merged }, path + ownSuffix);
              var put = store.put({ timestamp: new Date(), mode: fileMode, contents: merged }, path);
              put.onsuccess = step(function () {
                result.bytes = merged;
                finish(result);
              });
            });
          });
        });
        // Anything appended while the save ran follows what was stored.
        var now = readLocal(fs, path);
        var copy = joined(saved.bytes, now.subarray(Math.min(local.length, now.length)));
        if (!sameBytes(copy, now)) {
          fs.writeFile(path, copy);
        }
        savedLength = saved.bytes.length;
        held = copy.slice(savedLength);
        unsay();
        sayAside(saved);
        return null;
      } catch (e) {
        held = local.slice(Math.min(savedLength, local.length));
        sayRefused("Results.txt not saved: ", seen, e, "after the next game");
        return reason(e);
      }
    },
  };
})();
