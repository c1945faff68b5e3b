// The on-screen controls and what touches do: each finger holds the control
// it is on, and may slide to another of the same set; a control held by two
// fingers is let go with the last. A tap elsewhere is the game's, and no
// gesture does what the browser would do with it while the game runs.
//
// game() is the running game's module or null; touched() is told of a touch
// while the game runs, pressed() of each control pressed; pictureAt(x, y)
// gives the picture pixel under a point of the page, or null off the
// picture. With the settings' vibration on, a control buzzes as it goes
// down.
function brixelTouch(game, touched, pressed, pictureAt) {
  var groups = [document.getElementById("dpad0"), document.getElementById("acts0")];
  var bar = document.getElementById("bar");
  var fingers = new Map();
  var holds = new Map();
  // Presses off the controls, by pointer: where and when each began.
  var presses = new Map();
  // A tap stays within this many CSS pixels and lasts no longer than this.
  var TapReach = 12;
  var TapMs = 600;
  var vibrate = false;

  // The second set of controls is the first one's copy, for the right side.
  for (var i = 0; i < 2; i++) {
    var copy = groups[i].cloneNode(true);
    copy.id = groups[i].id.replace("0", "1");
    copy.dataset.set = "1";
    groups.push(copy);
    document.body.insertBefore(copy, bar);
  }

  function hold(button, by) {
    var n = (holds.get(button) || 0) + by;
    holds.set(button, n);
    button.classList.toggle("held", n > 0);
    if (vibrate && n === 1 && by > 0 && navigator.vibrate) {
      navigator.vibrate(15);
    }
    if (game() !== null && ((n === 1 && by > 0) || n === 0)) {
      game()._brixel_touch(Number(button.parentNode.dataset.set), Number(button.dataset.control), n > 0 ? 1 : 0);
    }
  }

  function controlAt(x, y) {
    var at = document.elementFromPoint(x, y);
    return at && at.closest ? at.closest("button[data-control]") : null;
  }

  function lift(event) {
    var button = fingers.get(event.pointerId);
    if (button) {
      fingers.delete(event.pointerId);
      hold(button, -1);
    }
  }

  document.addEventListener("pointerdown", function (event) {
    if (event.pointerType === "touch" && game() !== null) {
      touched();
    }
    var button = event.target.closest ? event.target.closest("button[data-control]") : null;
    if (button === null) {
      // Taken when the finger lifts: only then is it known to be a tap.
      // One in the help leaves the game as the help left it; a button that
      // types a key ends a pause as the key would, when clicked.
      var kept = event.target.closest ? event.target.closest("button[data-key], #help") : null;
      if (kept === null) {
        presses.set(event.pointerId, { x: event.clientX, y: event.clientY, at: event.timeStamp, own: pageOwn(event) });
      }
      return;
    }
    event.preventDefault();
    pressed();
    lift(event);
    fingers.set(event.pointerId, button);
    hold(button, 1);
  });
  document.addEventListener("pointermove", function (event) {
    var button = fingers.get(event.pointerId);
    if (!button) {
      return;
    }
    var now = controlAt(event.clientX, event.clientY);
    if (now !== null && now !== button && now.parentNode.dataset.set === button.parentNode.dataset.set) {
      hold(button, -1);
      fingers.set(event.pointerId, now);
      hold(now, 1);
    }
  });
  // A tap on the picture may choose what it shows (taps.h). Any other
  // press off the controls (a swipe, a long press, a tap beside the picture
  // or on the page's own links and boxes) only ends a pause.
  function release(event) {
    lift(event);
    var press = presses.get(event.pointerId);
    if (!press) {
      return;
    }
    presses.delete(event.pointerId);
    if (game() === null) {
      return;
    }
    var still =
      event.type === "pointerup" &&
      Math.abs(event.clientX - press.x) <= TapReach &&
      Math.abs(event.clientY - press.y) <= TapReach &&
      event.timeStamp - press.at <= TapMs;
    var at = (still && !press.own && pictureAt(press.x, press.y)) || [-1, -1];
    game()._brixel_tap(at[0], at[1]);
  }
  document.addEventListener("pointerup", release);
  document.addEventListener("pointercancel", release);

  // The page's own links, boxes and buttons (Play again, the help, the
  // buttons that type a key) keep their taps.
  function pageOwn(event) {
    return !!(event.target.closest && event.target.closest("a, label, button:not([data-control]), #help"));
  }

  // Nothing the browser would do with a touch while the game runs but on
  // the page's own.
  function gameTouch(event) {
    return game() !== null && !pageOwn(event);
  }
  document.addEventListener(
    "touchstart",
    function (event) {
      if (gameTouch(event)) {
        event.preventDefault();
      }
    },
    { passive: false },
  );
  document.addEventListener(
    "touchmove",
    function (event) {
      event.preventDefault();
    },
    { passive: false },
  );
  ["contextmenu", "selectstart", "dblclick", "gesturestart"].forEach(function (name) {
    document.addEventListener(name, function (event) {
      if (gameTouch(event)) {
        event.preventDefault();
      }
    });
  });

  return {
    // The sets of controls: the D-pad and the buttons of the left side,
    // then those of the right.
    groups: groups,
    vibration: function (on) {
      vibrate = on;
    },
    // The game has ended: every control is let go.
    release: function () {
      fingers.clear();
      presses.clear();
      holds.forEach(function (n, button) {
        button.classList.remove("held");
      });
      holds.clear();
    },
  };
}
