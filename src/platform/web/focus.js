// When the page pauses the game on its own: a page that is hidden or loses
// focus, and one opened behind another tab, pauses until the next key, tap
// or button, as the window does. pause() asks the game to pause.
function brixelFocus(pause) {
  document.addEventListener("visibilitychange", function () {
    if (document.hidden) {
      pause();
    }
  });
  window.addEventListener("blur", pause);

  return {
    // A game has started.
    opened: function () {
      if (document.hidden) {
        pause();
      }
    },
  };
}
