// The page's replays. Every game the page finishes writes its replay into
// the game's folder in memory (replay.h), and the page keeps it in the
// browser's storage beside the results log (storage.js), as this layout's own
// entry under its full path: out of reach of an earlier build's tab, which
// touches only entries with a timestamp. The last 100 are kept; an entry
// this page cannot read is never written over nor counted. When the storage
// refuses, the page says so, keeps the replay for download and stores it
// with the next one.
//
// "Download last replay" hands out the newest; "Open a replay" plays a file
// the player picks in a game of its own, made as "Play again" makes one:
// the game reads it as the desktop's --replay does and refuses, in the line
// under the picture, what it cannot play, before anything else is touched.
// Played, the replay takes the running game's place, which is never a game
// being played: that is to be finished or left first.
var brixelReplays = (function () {
  var database = "/home/web_user";
  var folder = database + "/replays";
  var keptCount = 100;
  // The reader's own limit (MaxStreamBytes): one byte more is read, and the
  // reader says the file is too large, in its own words.
  var largest = 16 * 1024 * 1024;
  var own = brixelStorage.own;

  var download = document.getElementById("download");
  var lastLink = document.createElement("a");
  lastLink.id = "lastreplay";
  lastLink.href = "#";
  lastLink.textContent = "Download last replay";
  var openButton = document.createElement("button");
  openButton.id = "openreplay";
  openButton.type = "button";
  openButton.textContent = "Open a replay";
  var picker = document.createElement("input");
  picker.id = "replayfile";
  picker.type = "file";
  picker.accept = ".replay";
  picker.hidden = true;
  download.after(lastLink, openButton, picker);

  // This page's newest replay, and those no save has stored yet.
  var last = null;
  var unstored = [];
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

  function nameOf(path) {
    return path.slice(path.lastIndexOf("/") + 1);
  }

  function inFolder() {
    return IDBKeyRange.bound(folder + "/", folder + "/\uffff");
  }

  // The stored replays' keys: those of this layout (by name, which is
  // their date, oldest first) and every key taken.
  function listKept(store, step, then) {
    var ours = [];
    var taken = {};
    var request = store.openCursor(inFolder());
    request.onsuccess = step(function () {
      var cursor = request.result;
      if (!cursor) {
        then(ours, taken);
        return;
      }
      taken[cursor.key] = true;
      if (own.isOwn(cursor.value)) {
        ours.push(cursor.key);
      }
      cursor.continue();
    });
  }

  // A key no entry has: the replay's own, else with -2, -3... before
  // ".replay" (two tabs may finish games in the same second).
  function freeKey(path, taken) {
    var key = path;
    for (var n = 2; taken[key]; n++) {
      key = path.replace(/(\.replay)?$/, "-" + n + "$1");
    }
    return key;
  }

  function storeAll(store, replays, step, finish) {
    listKept(store, step, function (ours, taken) {
      replays.forEach(function (replay) {
        var key = freeKey(replay.path, taken);
        taken[key] = true;
        ours.push(key);
        store.add({ layout: own.layout, contents: replay.bytes }, key);
      });
      ours.sort();
      ours.slice(0, Math.max(0, ours.length - keptCount)).forEach(function (key) {
        store.delete(key);
      });
      finish(true);
    });
  }

  // The newest replay stored, { name, bytes }, or null.
  function newestStored(store, step, finish) {
    var request = store.openCursor(inFolder(), "prev");
    request.onsuccess = step(function () {
      var cursor = request.result;
      if (!cursor) {
        finish(null);
      } else if (own.isOwn(cursor.value)) {
        finish({ name: nameOf(cursor.key), bytes: own.bytesOf(cursor.value) });
      } else {
        cursor.continue();
      }
    });
  }

  async function newest() {
    var found = null;
    try {
      found = await own.transact(database, newestStored);
    } catch (e) {
      // The storage refused: what this page kept still downloads.
    }
    return found === null || (last !== null && last.name > found.name) ? last : found;
  }

  lastLink.addEventListener("click", function (event) {
    event.preventDefault();
    brixelGiveKeysBack(lastLink);
    newest().then(function (found) {
      if (found === null) {
        say("No game has been kept as a replay yet.");
      } else {
        brixelPage.saveFile(found.name, found.bytes);
      }
    });
  });

  // A game being played is the player's: it is not ended for a replay.
  function busy() {
    var game = brixelPage.current();
    if (game !== null && game._brixel_recording()) {
      say("A game is being played: finish it or leave it (q) first, then open the replay.");
      return true;
    }
    return false;
  }

  // The file's name is only ever a name in the replay's own folder.
  function safeName(name) {
    var safe = String(name)
      .replace(/[^A-Za-z0-9._-]/g, "_")
      .slice(-100)
      .replace(/^[.-]/, "_");
    return safe === "" ? "replay" : safe;
  }

  function play(name, bytes) {
    var said = "brixel-ai: " + name + ": ";
    unsay();
    brixelPage.start(function (settings) {
      settings.arguments = ["--replay", name];
      settings.preRun = [
        function (module) {
          module.FS.mkdir("/picked");
          module.FS.writeFile("/picked/" + name, bytes);
          module.FS.chdir("/picked");
        },
      ];
      var printErr = settings.printErr;
      settings.printErr = function (text) {
        if (text.indexOf(said) === 0) {
          console.warn(text);
          say("Replay not played: " + text.slice("brixel-ai: ".length));
        } else {
          printErr(text);
        }
      };
    });
  }

  openButton.addEventListener("click", function () {
    brixelGiveKeysBack(openButton);
    if (!busy()) {
      picker.value = "";
      picker.click();
    }
  });
  picker.addEventListener("change", function () {
    var file = picker.files[0];
    if (!file || busy()) {
      return;
    }
    file
      .slice(0, largest + 1)
      .arrayBuffer()
      .then(
        function (buffer) {
          play(safeName(file.name), new Uint8Array(buffer));
        },
        function (e) {
          say("Replay not played: " + file.name + " could not be read (" + own.reason(e) + ").");
        },
      );
  });

  return {
    // Keeps the replay the game wrote at path in the storage, with those
    // not stored yet. Settles once the storage has answered.
    keep: async function (fs, db, path) {
      var bytes;
      try {
        bytes = fs.readFile(path);
      } catch (e) {
        return;
      }
      last = { name: nameOf(path), bytes: bytes };
      unstored.push({ path: path, bytes: bytes });
      var pending = unstored.slice();
      try {
        await own.transact(db, function (store, step, finish) {
          storeAll(store, pending, step, finish);
        });
        unstored = unstored.filter(function (replay) {
          return pending.indexOf(replay) < 0;
        });
        unsay();
      } catch (e) {
        // The log's refusal, said first, says more: it stays.
        var line = document.getElementById("notice").textContent;
        if (line === "" || line === notice) {
          say(
            "Replay not kept in the browser's storage: the page keeps it for download and tries again after the next game (" +
              own.reason(e) +
              ").",
          );
        }
      }
    },

    // A game opening: the running one, if any, leaves first, as it next
    // waits (or at once, paused).
    makeRoom: async function (module) {
      var old = brixelPage.current();
      if (old === null || old === module) {
        return;
      }
      old.brixelLeave = true;
      if (old.brixelWake) {
        old.brixelWake();
      }
      while (brixelPage.current() === old) {
        await new Promise(function (resume) {
          setTimeout(resume, 20);
        });
      }
    },
  };
})();
