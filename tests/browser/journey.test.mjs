// A player's journey through the pages in headless Chromium: the title, the
// main menu, the credits, back, and Quit ending the game with 0.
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

test("title, main menu, credits and Quit", { timeout: 240000 }, async () => {
  const page = await browser.newPage({ viewport: { width: 1024, height: 768 } });
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(message.text());
  });

  await page.goto(game.url);
  assert.match(page.url(), /\/fe\/zyv\/title\.html$/);
  // A locator wait: the pages forbid eval, which a polled function needs.
  await page.locator("#start").filter({ hasText: /\S/ }).waitFor();
  assert.equal(await page.textContent("#start"), "Click to start");
  await page.screenshot({ path: join(SCREENSHOTS, "title.png") });

  await page.click("#start");
  await page.waitForURL(/main\.html$/);
  await page.waitForSelector("body[data-ready='1']");
  // The game shows the main menu and tells the page so.
  await page.waitForSelector("body[data-front-end-loaded='1']", { timeout: 60000 });
  await waitFor("the main menu state", () => /front-end state 1 to 2/.test(game.output));
  assert.equal(await page.textContent("#credits"), "Credits");
  assert.equal(await page.isEnabled("#exhibition"), true);
  assert.equal(await page.isEnabled("#quit"), true);
  await page.screenshot({ path: join(SCREENSHOTS, "main.png") });

  await page.click("#credits");
  await page.waitForURL(/credits\.html$/);
  await page.waitForSelector("body[data-ready='1']");
  const headings = await page.$$eval("section.area h2", (nodes) => nodes.map((node) => node.textContent));
  assert.deepEqual(headings, ["Development", "Quality Assurance", "Localization", "Support", "Legal", "Audio",
    "Special Thanks"]);
  const development = await page.textContent("section.area:first-child");
  assert.match(development, /Development Team/);
  assert.doesNotMatch(development, /<P>|<BR>|<C>/);
  await page.screenshot({ path: join(SCREENSHOTS, "credits.png") });

  // Back in the main menu, the page loaded again hears FrontEndLoaded.
  await page.click("#back");
  await page.waitForURL(/main\.html$/);
  await page.waitForSelector("body[data-front-end-loaded='1']");

  await page.click("#quit");
  await page.waitForSelector("#farewell", { timeout: 60000 });
  let timer;
  const code = await Promise.race([game.exited, new Promise((resolve) => {
    timer = setTimeout(() => resolve("hung"), 120000);
  })]);
  clearTimeout(timer);
  assert.equal(code, 0, game.output);
  assert.match(game.output, /front-end state 2 to 5/);
  assert.deepEqual(problems, []);
});
