// Playing a friend online, beside the picture: "Play a friend online" opens
// a room on the room server, whose code and a link that joins it show here
// once the server gives it, and a page opened with #room=CODE joins that
// room. The server is the one the page came from, or the one its address
// names with ?server=ws://HOST:PORT; a page with neither asks on the game's
// own screen, which also takes a code typed there. The game does the rest.
function brixelOnline(game, relayout, unsay) {
  var button = document.getElementById("online");
  var room = document.getElementById("room");
  var storageKey = "brixel-ai-server";

  function asked() {
    return new URLSearchParams(location.search).get("server") || "";
  }

  function served() {
    if (location.protocol !== "http:" && location.protocol !== "https:") {
      return "";
    }
    return (location.protocol === "https:" ? "wss://" : "ws://") + location.host + "/play";
  }

  function server() {
    return asked() || served();
  }

  function codeInAddress() {
    var found = /(?:^#|&)room=([A-Za-z]{6})(?:&|$)/.exec(location.hash);
    return found ? found[1].toUpperCase() : "";
  }

  function ask(code) {
    if (game() !== null) {
      game().ccall("brixel_online", null, ["string", "string"], [server(), code]);
    }
  }

  button.addEventListener("click", function () {
    ask("");
    button.blur();
  });

  return {
    // A page opened from a room's link joins it, once: a game played again
    // from this page starts at the menu.
    opened: function () {
      button.disabled = false;
      var code = codeInAddress();
      if (code !== "") {
        history.replaceState(history.state, "", location.pathname + location.search);
        ask(code);
      }
    },
    ended: function () {
      button.disabled = true;
      this.room("", "");
    },
    // The room the player opened: its code, and the link a friend opens to
    // join it, which names the server unless the page came from it.
    room: function (address, code) {
      room.textContent = "";
      room.hidden = code === "";
      if (code !== "") {
        var query = address === served() ? "" : "?server=" + encodeURIComponent(address);
        var link = location.origin + location.pathname + query + "#room=" + code;
        if (location.protocol === "file:") {
          link = location.href.replace(/[?#].*$/, "") + query + "#room=" + code;
        }
        room.appendChild(document.createTextNode("Room " + code + ": "));
        var a = document.createElement("a");
        a.id = "roomlink";
        a.href = link;
        a.textContent = link;
        room.appendChild(a);
        // The line the game printed says no more than this.
        unsay("Room code: " + code);
      }
      relayout();
    },
    remembered: function () {
      try {
        return localStorage.getItem(storageKey) || "";
      } catch (e) {
        return "";
      }
    },
    remember: function (address) {
      try {
        localStorage.setItem(storageKey, address);
      } catch (e) {}
    },
  };
}
