"use strict";
const web = require("./browser.js");
const { openTouchGame, tap, tapPicture, scaleOf, showsMenu } = require("./touch.js");
const { views, pause } = require("./play.js");
const out = process.argv[2];
(async () => {
  const server = await web.servePage();
  const session = await web.openBrowser("shots");
  try {
    for (const [w, h] of [[390, 844], [844, 390], [1024, 768]]) {
      const tag = `${w}x${h}`;
      let page = await openTouchGame(session, server.url, w, h);
      await pause(500);
      await page.screenshot({ path: `${out}/${tag}-menu.png` });
      console.log(tag, "menu", JSON.stringify((await views(page)).map((v) => [v.id, v.part, v.rect, scaleOf(v)])));
      // "Play alone" in the picture.
      await tapPicture(page, 100, 204);
      await pause(1500);
      await page.screenshot({ path: `${out}/${tag}-alone.png` });
      console.log(tag, "alone", JSON.stringify((await views(page)).map((v) => [v.id, v.part, v.rect, scaleOf(v)])));
      await page.close();
      page = await openTouchGame(session, server.url, w, h);
      await tapPicture(page, 100, 154); // "Play Computer!"
      await pause(800);
      await page.screenshot({ path: `${out}/${tag}-difficulty.png` });
      console.log(tag, "difficulty", JSON.stringify((await views(page)).map((v) => [v.id, v.part, v.rect, scaleOf(v)])));
      await tap(page, "Right"); // pace 3
      await pause(3000);
      await page.screenshot({ path: `${out}/${tag}-computer.png` });
      console.log(tag, "computer", JSON.stringify((await views(page)).map((v) => [v.id, v.part, v.rect, scaleOf(v)])));
      await page.close();
    }
  } finally {
    await session.close();
    await server.close();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
