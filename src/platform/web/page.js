// The page around the game: it starts the game and starts it again, shows
// its picture (canvas.js) laid out with the on-screen controls and the line
// under them (layout.js), passes on touches (touch.js), game pads (pads.js),
// the back button (history.js), the pauses of a page hidden or left
// (focus.js) and the game online (online.js), and hands out the results log,
// which storage.js keeps.
var brixelPage = (function () {
  var note = document.getElementById("note");
  var end = document.getElementById("end");
  var again = document.getElementById("again");
  var notice = document.getElementById("notice");
  var sound = document.getElementById("sound");
  var resultsPath = "/home/web_user/Results.txt";
  var game = null; // the running game's module, null once it has ended
  var offerAgain = false; // Enter plays again: the game has ended
  var current = function () {
    return game;
  };

  function pause() {
    if (game !== null) {
      game._brixel_pause();
    }
  }

  var canvas = brixelCanvas();
  var back = brixelHistory(current, pause);
  var layout = null;
  var touch = brixelTouch(
    current,
    function () {
      layout.touched();
    },
    back.guard,
  );
  layout = brixelLayout(touch.groups, current);
  var pads = brixelPads(current);
  var online = brixelOnline(
    current,
    function () {
      layout.layout();
    },
    function (text) {
      if (notice.textContent === text) {
        say("");
      }
    },
  );
  var pausing = brixelFocus(current);

  // A long line wraps, and the page is laid out again around its height.
  function say(text) {
    if (notice.textContent !== text) {
      notice.textContent = text;
      layout.layout();
    }
  }

  function download(event) {
    event.preventDefault();
    var bytes;
    try {
      bytes = window.Module.FS.readFile(resultsPath);
    } catch (e) {
      say("No game has been recorded yet.");
      return;
    }
    var url = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
    var link = document.createElement("a");
    link.href = url;
    link.download = "Results.txt";
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () {
      URL.revokeObjectURL(url);
    }, 60000);
  }

  function playAgain() {
    if (game !== null) {
      return;
    }
    offerAgain = false;
    end.hidden = true;
    say("");
    start();
  }

  // prepare, if given, readies a game of another kind (a replay) first.
  function start(prepare) {
    var settings = {
      print: function (text) {
        console.log(text);
        say(text);
      },
      printErr: function (text) {
        console.warn(text);
        say(text);
      },
      onAbort: function (what) {
        say("The game stopped: " + what);
      },
    };
    // Where the page's tools, and anyone curious, find the running game.
    if (prepare) {
      prepare(settings);
    } else {
      window.Module = settings;
    }
    createBrixel(settings);
  }

  window.addEventListener("resize", layout.layout);
  document.addEventListener("fullscreenchange", layout.layout);
  document.addEventListener("visibilitychange", function () {
    if (!document.hidden) {
      canvas.redrawAll();
    }
    pads.follow();
  });
  canvas.element.addEventListener("contextrestored", canvas.redrawAll);
  document.getElementById("download").addEventListener("click", download);
  again.addEventListener("click", playAgain);
  // Buttons that type a key for the game (data-key: its HID usage).
  var keyButtons = document.querySelectorAll("button[data-key]");
  keyButtons.forEach(function (button) {
    button.addEventListener("click", function () {
      if (game !== null) {
        game._brixel_key_button(Number(button.dataset.key));
      }
    });
  });
  function offerKeyButtons(on) {
    keyButtons.forEach(function (button) {
      button.disabled = !on;
    });
  }
  // Sound is off until the player turns it on, which is when the page first
  // makes its audio. Clicked, the box gives the keys back to the game.
  sound.addEventListener("change", function () {
    if (game !== null) {
      game._brixel_set_sound(sound.checked ? 1 : 0);
    }
    var byKeys = false;
    try {
      byKeys = sound.matches(":focus-visible");
    } catch (e) {}
    if (!byKeys) {
      sound.blur();
    }
  });
  // Caps Lock turns x and q into capitals the game does not take: the game
  // notes it over the picture, as the window does.
  function followCapsLock(event) {
    if (game !== null && event.getModifierState) {
      game._brixel_caps_lock(event.getModifierState("CapsLock") ? 1 : 0);
    }
  }
  window.addEventListener("keyup", followCapsLock);
  window.addEventListener("keydown", function (event) {
    followCapsLock(event);
    // Enter on a link or button of the line under the picture is theirs.
    var onBar = document.getElementById("bar").contains(document.activeElement);
    if (offerAgain && event.key === "Enter" && !onBar) {
      event.preventDefault();
      playAgain();
    }
  });
  if (document.querySelector('link[rel="manifest"]') && "serviceWorker" in navigator && location.protocol !== "file:") {
    navigator.serviceWorker.register("sw.js").catch(function () {});
  }
  layout.layout();

  return {
    start: start,
    ready: canvas.ready,
    current: current,
    opened: function (module) {
      game = module;
      offerAgain = false;
      window.Module = module;
      end.hidden = true;
      offerKeyButtons(true);
      pads.forget();
      layout.opened();
      pads.follow();
      if (sound.checked) {
        game._brixel_set_sound(1);
      }
      pausing.opened();
      online.opened();
    },
    picture: function (heap, at, w, h, x, y) {
      canvas.picture(heap, at, w, h);
      layout.place(canvas.element, x, y, w, h);
    },
    changed: canvas.changed,
    toggleFullscreen: function () {
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(function () {});
      } else if (document.documentElement.requestFullscreen) {
        document.documentElement.requestFullscreen().catch(function () {});
      }
    },
    say: say,
    // Takes the line down if it still says text.
    unsay: function (text) {
      if (notice.textContent === text) {
        say("");
      }
    },
    // The game draws the note over the picture itself; the title is the
    // game's too.
    paused: function (text, title) {
      note.textContent = text;
      document.title = title;
    },
    // Whether the game has sound on.
    sound: function (on) {
      sound.checked = on;
    },
    // The settings' vibration of the on-screen controls.
    vibration: touch.vibration,
    sides: layout.sides,
    // The game online's part of the page (online.js), for the game.
    online: online,
    ended: function () {
      game = null;
      offerKeyButtons(false);
      online.ended();
      canvas.clear();
      back.forget();
      note.textContent = "";
      document.title = "Brixel AI";
      touch.release();
      pads.follow();
      layout.layout();
      end.hidden = false;
      // Once the key that ended the game is done with, which the game sees
      // first: its Enter would play again at once.
      setTimeout(function () {
        if (game === null) {
          offerAgain = true;
          again.focus();
        }
      }, 0);
    },
  };
})();

// The game ending by exit() inside a wait reaches the page as an uncaught
// ExitStatus; the game has said why and the page stays, so it is no error.
window.addEventListener("unhandledrejection", function (event) {
  if (event.reason && event.reason.name === "ExitStatus") {
    event.preventDefault();
  }
});
window.addEventListener("error", function (event) {
  if (event.error && event.error.name === "ExitStatus") {
    event.preventDefault();
  }
});
