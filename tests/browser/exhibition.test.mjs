// The exhibition journey in headless Chromium: the main menu's Exhibition,
// two teams chosen (and swapped), level and period minutes, Play: the
// executor takes the set-up and the front end moves on to loading the match.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { SCREENSHOTS, launchBrowser, startGame, stopGame, waitFor } from "./fixture.mjs";

let game;
let browser;

before(async () => {
  mkdirSync(SCREENSHOTS, { recursive: true });
  game = await startGame();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await stopGame(game);
});

test("exhibition set-up to the started match", { timeout: 240000 }, async () => {
  const page = await browser.newPage({ viewport: { width: 1024, height: 768 } });
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  await page.goto(game.url);
  await page.click("#start");
  await page.waitForURL(/main\.html$/);
  await page.waitForSelector("body[data-front-end-loaded='1']", { timeout: 60000 });
  await page.click("#exhibition");
  await page.waitForURL(/exhibition\.html$/);
  await page.waitForSelector("body[data-ready='1']");

  const names = async () => [await page.textContent("#home-name"), await page.textContent("#away-name")];
  // A side shows a team once its name and overall are read for it.
  const shown = (side, team) => page.waitForSelector(`#${side}[data-shown='${team}']`);
  await page.selectOption("#home", "4");
  await shown("home", 4);
  await page.selectOption("#away", "9");
  await shown("away", 9);
  const [home, away] = await names();
  assert.ok(home.length > 0 && away.length > 0);
  assert.notEqual(home, away);
  // Changed again, then swapped: 9 at home, 4 away.
  await page.selectOption("#home", "2");
  await shown("home", 2);
  assert.notEqual((await names())[0], home);
  await page.selectOption("#home", "4");
  await shown("home", 4);
  await page.click("#swap");
  await shown("home", 9);
  await shown("away", 4);
  assert.deepEqual(await names(), [away, home]);
  await page.selectOption("#level", "2");
  await page.selectOption("#clock-speed", "5");
  await page.screenshot({ path: join(SCREENSHOTS, "exhibition.png") });

  await page.click("#play");
  // The executor takes the set-up: the front end moves on to loading the match.
  await waitFor("the match", () => /front-end state 2 to 3/.test(game.output), 60000);
  assert.equal(game.code, null, game.output.slice(-4000));
  assert.deepEqual(problems, []);
});
