// Leaves out of a page script what only its readers need: whole-line
// comments, blank lines and indentation, a fifth of the page once
// compressed. A line break stays where one was, so no statement changes.
// It refuses a script where that would change what it does: one with a
// template literal or a string carried over a line.
"use strict";

const fs = require("fs");

const [from, to] = process.argv.slice(2);
const kept = [];
fs.readFileSync(from, "utf8")
  .split("\n")
  .forEach((line, i) => {
    const text = line.trim();
    if (text === "" || text.startsWith("//")) {
      return;
    }
    if (text.includes("`") || text.endsWith("\\")) {
      console.error(`${from}:${i + 1}: a template literal or a string carried over a line: not stripped`);
      process.exit(1);
    }
    kept.push(text);
  });
fs.writeFileSync(to, kept.join("\n") + "\n");
