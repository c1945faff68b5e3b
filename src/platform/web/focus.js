// The page tells the game when it is hidden or shown, and when it loses and
// gets back the focus; the game decides what pauses (the platform's pause
// rule, as in the window).
function brixelFocus(game) {
  function visible() {
    if (game() !== null) {
      game()._brixel_visible(document.hidden ? 0 : 1);
    }
  }
  function focus(focused) {
    if (game() !== null) {
      game()._brixel_focus(focused);
    }
  }
  document.addEventListener("visibilitychange", visible);
  window.addEventListener("blur", function () {
    focus(0);
  });
  window.addEventListener("focus", function () {
    focus(1);
  });

  return {
    // A game has started: one opened behind another tab starts paused.
    opened: visible,
  };
}

// Clicked, a control of the page gives the keys back to the game (Space
// would press it again); reached by the keyboard, it keeps the focus.
function brixelGiveKeysBack(control) {
  var byKeys = false;
  try {
    byKeys = control.matches(":focus-visible");
  } catch (e) {}
  if (!byKeys) {
    control.blur();
  }
}
