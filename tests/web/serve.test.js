// scripts/serve-site.sh on 127.0.0.1: the site over HTTPS with a
// certificate this check makes, in which Chromium (trusting that
// certificate's key) installs the game's service worker; with no
// certificate given, one of the script's own for this machine, signed by an
// authority of its own and kept for the next start; wrong uses refused.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync, spawn } = require("node:child_process");
const crypto = require("node:crypto");
const fs = require("node:fs");
const https = require("node:https");
const path = require("node:path");
const { test } = require("node:test");
const web = require("./browser.js");
const { showsScaledMenu } = require("./play.js");

const script = path.join(web.root, "scripts/serve-site.sh");

// Starts the script; resolves once it says where it serves, with that
// address; it is stopped by stop(), and on its own after a minute at most.
function serve(args, env = {}) {
  const child = spawn("timeout", ["60", script, ...args], { env: { ...process.env, ...env } });
  let out = "";
  let err = "";
  const ended = new Promise((resolve) => child.on("exit", (code) => resolve(code)));
  const started = new Promise((resolve, reject) => {
    child.stdout.on("data", (d) => {
      out += d;
      const m = /at (https:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (m) {
        resolve(m[1]);
      }
    });
    child.stderr.on("data", (d) => (err += d));
    ended.then((code) => reject(new Error(`serve-site ended with ${code}: ${err}`)));
  });
  return {
    started,
    output: () => out,
    stop: async () => {
      child.kill("SIGTERM");
      return ended;
    },
  };
}

// A GET over HTTPS that trusts only the authority ca (PEM).
function fetchWith(ca, url) {
  return new Promise((resolve, reject) => {
    const request = https.get(url, { ca, timeout: 10000 }, (res) => {
      let body = "";
      res.on("data", (d) => (body += d));
      res.on("end", () => resolve({ status: res.statusCode, type: res.headers["content-type"], body }));
    });
    request.on("timeout", () => request.destroy(new Error("timed out")));
    request.on("error", reject);
  });
}

function openssl(args, cwd) {
  execFileSync("openssl", args, { cwd, stdio: "pipe" });
}

// A certificate for 127.0.0.1 alone, signed by a certificate of its own.
function makeCertificate(folder) {
  openssl(["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-keyout", "ca.key", "-out", "ca.crt", "-subj", "/CN=check CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"], folder);
  openssl(["req", "-newkey", "rsa:2048", "-nodes", "-keyout", "site.key", "-out", "site.csr", "-subj", "/CN=127.0.0.1"], folder);
  fs.writeFileSync(path.join(folder, "site.ext"), "subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n");
  openssl(["x509", "-req", "-in", "site.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial", "-days", "2", "-extfile", "site.ext", "-out", "site.crt"], folder);
  const cert = new crypto.X509Certificate(fs.readFileSync(path.join(folder, "site.crt")));
  const spki = crypto.createHash("sha256").update(cert.publicKey.export({ type: "spki", format: "der" })).digest("base64");
  return { cert: path.join(folder, "site.crt"), key: path.join(folder, "site.key"), ca: fs.readFileSync(path.join(folder, "ca.crt")), spki };
}

test("the site served over HTTPS with a certificate of one's own: the page plays and its service worker installs", async () => {
  const folder = web.scratchFolder("serve");
  const made = makeCertificate(folder);
  const server = serve(["--bind", "127.0.0.1", "--port", "0", "--cert", made.cert, "--key", made.key, web.sitePath]);
  let session = null;
  try {
    const url = await server.started;
    const index = await fetchWith(made.ca, url);
    assert.equal(index.status, 200);
    assert.match(index.type, /^text\/html/);
    assert.match(index.body, /rel="manifest"/);
    const manifest = await fetchWith(made.ca, `${url}manifest.webmanifest`);
    assert.equal(manifest.type, "application/manifest+json");
    assert.equal((await fetchWith(made.ca, `${url}sw.js`)).type, "text/javascript");
    assert.equal((await fetchWith(made.ca, `${url}nothing-here`)).status, 404);

    session = await web.openBrowser("serve", [`--ignore-certificate-errors-spki-list=${made.spki}`]);
    const page = await web.newPage(session.browser, 800, 600);
    page.problems = [];
    page.on("pageerror", (e) => page.problems.push(e.message));
    await page.goto(url);
    assert.equal(await page.evaluate(() => window.isSecureContext && location.protocol), "https:");
    await web.waitFor("the worker", () => page.evaluate(() => navigator.serviceWorker.ready.then((r) => !!r.active)));
    await page.reload();
    await web.waitFor("the page under its worker", () => page.evaluate(() => navigator.serviceWorker.controller !== null));
    await showsScaledMenu(page, "the menu over HTTPS");
    assert.deepEqual(page.problems, []);
  } finally {
    if (session) {
      await session.close();
    }
    await server.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test("with no certificate given the script makes its own for this machine, keeps it, and refuses wrong uses", async () => {
  const folder = web.scratchFolder("serve-own");
  const env = { BRIXEL_SERVE_DIR: path.join(folder, "certs") };
  try {
    const first = serve(["--bind", "127.0.0.1", "--port", "0", web.sitePath], env);
    const url = await first.started;
    assert.match(first.output(), /trusts .*ca\.crt/);
    const ca = fs.readFileSync(path.join(env.BRIXEL_SERVE_DIR, "ca.crt"));
    // Trusting the script's authority alone, a client takes the site for
    // 127.0.0.1.
    assert.equal((await fetchWith(ca, url)).status, 200);
    await first.stop();
    const key = fs.statSync(path.join(env.BRIXEL_SERVE_DIR, "site.key"));
    assert.equal(key.mode & 0o077, 0, "the key readable by others");
    const made = fs.statSync(path.join(env.BRIXEL_SERVE_DIR, "site.crt")).mtimeMs;

    const second = serve(["--bind", "127.0.0.1", "--port", "0", web.sitePath], env);
    const again = await second.started;
    assert.equal((await fetchWith(ca, again)).status, 200);
    await second.stop();
    assert.deepEqual(fs.readFileSync(path.join(env.BRIXEL_SERVE_DIR, "ca.crt")), ca, "a new authority");
    assert.equal(fs.statSync(path.join(env.BRIXEL_SERVE_DIR, "site.crt")).mtimeMs, made, "a new certificate");

    const refused = (args, status, words) => {
      try {
        execFileSync(script, args, { env: { ...process.env, ...env }, stdio: "pipe", timeout: 20000 });
        assert.fail(`${args.join(" ")} was taken`);
      } catch (e) {
        assert.equal(e.status, status, `${args.join(" ")}: ${e.stderr}`);
        assert.match(String(e.stderr), words);
      }
    };
    refused(["--port", "x"], 2, /--port wants a number/);
    refused(["--cert", path.join(folder, "nothing.crt")], 2, /--cert and --key go together/);
    refused(["--bogus"], 2, /unknown option --bogus/);
    refused([folder], 1, /is not the game's site/);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
