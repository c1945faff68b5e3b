// The on-screen controls and what touches do: each finger holds the control
// it is on, and may slide to another of the same set; a control held by two
// fingers is let go with the last. A tap elsewhere is the game's, and no
// gesture does what the browser would do with it while the game runs.
//
// game() is the running game's module or null; touched() is told of a touch
// while the game runs, pressed() of each control pressed. With the settings'
// vibration on, a control buzzes as it goes down.
function brixelTouch(game, touched, pressed) {
  var groups = [document.getElementById("dpad0"), document.getElementById("acts0")];
  var bar = document.getElementById("bar");
  var fingers = new Map();
  var holds = new Map();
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
      // A button that types a key ends a pause as the key would, when clicked.
      var keyButton = event.target.closest ? event.target.closest("button[data-key]") : null;
      if (game() !== null && keyButton === null) {
        game()._brixel_tap();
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
  document.addEventListener("pointerup", lift);
  document.addEventListener("pointercancel", lift);

  // Nothing the browser would do with a touch while the game runs: links
  // and the buttons outside the picture still take their taps.
  function gameTouch(event) {
    return game() !== null && !(event.target.closest && event.target.closest("a, #again, #soundbox, #bar button"));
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
      holds.forEach(function (n, button) {
        button.classList.remove("held");
      });
      holds.clear();
    },
  };
}
