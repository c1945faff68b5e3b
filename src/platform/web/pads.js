// Game pads: the browser reports them once one is touched; they are read at
// every frame while any is there, and what changed is told to the game.
// game() is the running game's module or null.
function brixelPads(game) {
  var pads = [];
  var padsRead = false;
  // The browser looks for pads a few hundred times a second in a process of
  // its own while a shown page listens for them, and goes on for a page that
  // asked while hidden: the page listens and asks only while shown.
  var padsHeard = false;

  function readPads() {
    padsRead = false;
    var module = game();
    if (module === null) {
      pads = [];
      return;
    }
    if (document.hidden) {
      return;
    }
    var list = navigator.getGamepads ? navigator.getGamepads() : [];
    var any = false;
    for (var n = 0; n < Math.max(list.length, pads.length); n++) {
      var pad = list[n];
      if (!pad || pad.connected === false) {
        if (pads[n]) {
          pads[n] = null;
          module._brixel_pad_present(n, 0);
        }
        continue;
      }
      any = true;
      var seen = pads[n];
      if (!seen) {
        seen = pads[n] = { buttons: [], axes: [] };
        module._brixel_pad_present(n, 1);
      }
      for (var b = 0; b < pad.buttons.length; b++) {
        var down = !!(pad.buttons[b] && pad.buttons[b].pressed);
        if (down !== !!seen.buttons[b]) {
          seen.buttons[b] = down;
          module._brixel_pad_button(n, b, down ? 1 : 0);
        }
      }
      for (var a = 0; a < 2 && a < pad.axes.length; a++) {
        if (pad.axes[a] !== seen.axes[a]) {
          seen.axes[a] = pad.axes[a];
          module._brixel_pad_axis(n, a, pad.axes[a]);
        }
      }
    }
    if (any) {
      padsRead = true;
      requestAnimationFrame(readPads);
    }
  }

  function padsChanged() {
    if (!padsRead) {
      readPads();
    }
  }

  return {
    // Listens for pads while a game runs in a shown page, and reads them.
    follow: function () {
      var hear = game() !== null && !document.hidden;
      if (hear !== padsHeard) {
        padsHeard = hear;
        var how = hear ? window.addEventListener : window.removeEventListener;
        how.call(window, "gamepadconnected", padsChanged);
        how.call(window, "gamepaddisconnected", padsChanged);
      }
      if (hear) {
        padsChanged();
      }
    },
    // A new game knows of no pad yet.
    forget: function () {
      pads = [];
    },
  };
}
