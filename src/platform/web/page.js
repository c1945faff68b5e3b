// The page around the game: it starts the game and starts it again, shows
// its picture (canvas.js) laid out with the on-screen controls and the line
// under them (layout.js), passes on touches (touch.js), game pads (pads.js),
// the back button (history.js), the pauses of a page hidden or left
// (focus.js) and the game online (online.js), shakes a phone (haptics.js),
// shows the touch help, and hands out the results log, which storage.js
// keeps.
var brixelPage = (function () {
  var note = document.getElementById("note");
  var end = document.getElementById("end");
  var ended = document.getElementById("ended");
  var again = document.getElementById("again");
  var notice = document.getElementById("notice");
  var sound = document.getElementById("sound");
  var help = document.getElementById("help");
  var helpLink = document.getElementById("helplink");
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

  var canvases = ["screen", "heading", "other"].map(function (id) {
    return brixelCanvas(document.getElementById(id));
  });
  var back = brixelHistory(current, pause);
  var layout = null;
  var touch = brixelTouch(
    current,
    function () {
      layout.touched();
      followTouch();
    },
    back.guard,
    function (x, y) {
      return layout.pictureAt(x, y);
    },
  );
  layout = brixelLayout(
    touch.groups,
    canvases.map(function (c) {
      return c.element;
    }),
    current,
  );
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
  var haptics = brixelHaptics();
  var frameAsked = false;
  var inFrame = false;

  // The page's animation frame: the game paints what changed since the
  // last one, and the canvases draw it.
  function frame() {
    frameAsked = false;
    if (game !== null) {
      inFrame = true;
      game._brixel_frame();
      inFrame = false;
    }
    canvases.forEach(function (c) {
      c.draw();
    });
  }

  function askFrame() {
    if (!frameAsked) {
      frameAsked = true;
      requestAnimationFrame(frame);
    }
  }

  function redrawAll() {
    if (document.hidden) {
      return;
    }
    var any = false;
    canvases.forEach(function (c) {
      any = c.redrawAll() || any;
    });
    if (any) {
      askFrame();
    }
  }

  // Played by touch, the page's words say tap, the game's notes too, and
  // the touch help and the Vibrate switch show.
  function followTouch() {
    var byTouch = layout.byTouch();
    helpLink.hidden = !byTouch;
    haptics.show(byTouch);
    ended.textContent = byTouch ? "The game has ended. Tap Play again to start afresh." : "The game has ended.";
    if (game !== null) {
      game._brixel_by_touch(byTouch ? 1 : 0);
    }
  }

  // The help pauses a game; closed, the game waits for a tap.
  function showHelp(event) {
    event.preventDefault();
    pause();
    help.hidden = false;
    document.getElementById("helpclose").focus();
  }

  function hideHelp() {
    help.hidden = true;
    helpLink.blur();
  }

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
    saveFile("Results.txt", bytes);
  }

  // Hands bytes to the browser as a download of that name.
  function saveFile(name, bytes) {
    var url = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
    var link = document.createElement("a");
    link.href = url;
    link.download = name;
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
    redrawAll();
    pads.follow();
  });
  canvases.forEach(function (c) {
    c.element.addEventListener("contextrestored", redrawAll);
  });
  helpLink.addEventListener("click", showHelp);
  document.getElementById("helpclose").addEventListener("click", hideHelp);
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
    brixelGiveKeysBack(sound);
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
  followTouch();

  return {
    start: start,
    saveFile: saveFile,
    ready: canvases[0].ready,
    current: current,
    opened: function (module) {
      game = module;
      frameAsked = false;
      offerAgain = false;
      window.Module = module;
      end.hidden = true;
      offerKeyButtons(true);
      pads.forget();
      layout.opened();
      followTouch();
      pads.follow();
      if (sound.checked) {
        game._brixel_set_sound(1);
      }
      pausing.opened();
      online.opened();
    },
    picture: function (view, heap, at, w, h, x, y) {
      canvases[view].picture(heap, at, w, h);
      layout.place(view, x, y, w, h);
      askFrame();
    },
    // Painted in the frame, or outside it (a note over the picture).
    changed: function (view, heap, x0, y0, x1, y1) {
      canvases[view].changed(heap, x0, y0, x1, y1);
      if (!inFrame) {
        askFrame();
      }
    },
    askFrame: askFrame,
    // The screen showing: its kind and parts (face.h), and the digit each
    // pad control types there.
    screen: function (kind, parts, digits) {
      layout.screen(kind, parts, digits);
    },
    vibrate: haptics.vibrate,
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
      layout.paused(text !== "");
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
      canvases.forEach(function (c) {
        c.clear();
      });
      help.hidden = true;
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
