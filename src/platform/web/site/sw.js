// Keeps the game's site in the browser's cache, so that once visited it
// starts with no network. Each build names its own cache and lists its own
// files with their SHA-256 (web.sh writes both in): a build installs only
// when every file it fetches is its own, so a visit in the middle of an
// upload keeps the build before it, and the next visit tries again. The
// worker answers only for the game's own addresses, and fetches again a
// file its cache lost.
"use strict";

const Prefix = "brixel-ai-";
const Cache = Prefix + "@VERSION@";
const Files = @FILES@;

self.addEventListener("install", (event) => {
  event.waitUntil(
    install().then(
      () => self.skipWaiting(),
      (problem) => caches.delete(Cache).then(() => Promise.reject(problem)),
    ),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith(Prefix) && n !== Cache).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()),
  );
});

// The game's own addresses come from the cache: the folder and index.html
// (whatever their query) the page, each of the other files itself. Every
// other address of the folder, and any other site's, is the network's alone.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  const file = request.method === "GET" ? ownFile(request.url) : null;
  if (file === null) {
    return;
  }
  const answer = cached(file);
  event.respondWith(answer);
  if (request.mode === "navigate") {
    event.waitUntil(answer.then(refill, refill));
  }
});

// The file of this build an address names, or null.
function ownFile(url) {
  const scope = new URL(self.registration.scope);
  const wanted = new URL(url);
  if (wanted.origin !== scope.origin || !wanted.pathname.startsWith(scope.pathname)) {
    return null;
  }
  const name = wanted.pathname.slice(scope.pathname.length);
  if (name === "") {
    return "index.html";
  }
  return Object.prototype.hasOwnProperty.call(Files, name) ? name : null;
}

// Every file, fetched from the server past any cache and checked, then
// cached; one that is not this build's fails the whole install.
async function install() {
  const cache = await caches.open(Cache);
  const fetched = await Promise.all(Object.keys(Files).map(fetchOwn));
  await Promise.all(fetched.map((response, i) => cache.put(Object.keys(Files)[i], response)));
}

async function fetchOwn(file) {
  const response = await fetch(new Request(file, { cache: "reload" }));
  if (!response.ok) {
    throw new Error(`${file}: ${response.status}`);
  }
  if (!(await isOwn(file, response.clone()))) {
    throw new Error(`${file} is not of this build`);
  }
  return response;
}

async function isOwn(file, response) {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", await response.arrayBuffer()));
  const hex = Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
  return hex === Files[file];
}

// A file the cache lost is fetched again and kept if it is this build's;
// a newer build's is shown all the same, and its own worker follows.
async function cached(file) {
  const cache = await caches.open(Cache);
  const hit = await cache.match(file);
  if (hit) {
    return hit;
  }
  const response = await fetch(new Request(file, { cache: "reload" }));
  if (response.ok && (await isOwn(file, response.clone()))) {
    await cache.put(file, response.clone());
  }
  return response;
}

// After each start the cache is made whole again, as far as the network
// allows.
async function refill() {
  const cache = await caches.open(Cache);
  for (const file of Object.keys(Files)) {
    if (!(await cache.match(file))) {
      try {
        await cache.put(file, await fetchOwn(file));
      } catch (e) {
        // Offline, or a newer build there: the next start tries again.
      }
    }
  }
}
