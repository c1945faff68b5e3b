// Vibration: the game's own events (a piece of the player's coming to
// rest, rows cleared) shake a phone where the browser can
// (navigator.vibrate), unless the page's Vibrate switch is off. The switch
// shows where the page is played by touch and vibration is there, and is
// remembered in the page's local storage.
function brixelHaptics() {
  var box = document.getElementById("vibratebox");
  var input = document.getElementById("vibrate");
  var key = "brixel-ai-vibrate";

  function can() {
    return typeof navigator.vibrate === "function";
  }

  try {
    input.checked = localStorage.getItem(key) !== "off";
  } catch (e) {}
  // Clicked, the box gives the keys back to the game.
  input.addEventListener("change", function () {
    try {
      localStorage.setItem(key, input.checked ? "on" : "off");
    } catch (e) {}
    if (!input.checked && can()) {
      navigator.vibrate(0);
    }
    brixelGiveKeysBack(input);
  });

  return {
    // Whether the page is played by touch.
    show: function (byTouch) {
      box.hidden = !(byTouch && can());
    },
    // Milliseconds on, off, on...
    vibrate: function (pattern) {
      if (input.checked && can()) {
        try {
          navigator.vibrate(pattern);
        } catch (e) {}
      }
    },
  };
}
