// The controllers page in headless Chromium: a player shows the menu's song,
// configures the keyboard's Action 1 by pressing Space in the page, saves,
// quits; the next run from the same home shows Space again.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { SCREENSHOTS, launchBrowser, startGame, stopGame, waitFor } from "./fixture.mjs";

let game;
let browser;

before(async () => {
  mkdirSync(SCREENSHOTS, { recursive: true });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await stopGame(game);
});

async function openControllers(home) {
  game = await startGame(home);
  const page = await browser.newPage({ viewport: { width: 1280, height: 1024 } });
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(message.text());
  });
  await page.goto(game.url);
  await page.locator("#start").filter({ hasText: /\S/ }).waitFor();
  await page.click("#start");
  await page.waitForURL(/main\.html$/);
  await page.waitForSelector("body[data-front-end-loaded='1']", { timeout: 60000 });
  assert.equal(await page.isEnabled("#controllers"), true);
  await page.click("#controllers");
  await page.waitForURL(/controllers\.html$/);
  await page.waitForSelector("body[data-ready='1']", { timeout: 60000 });
  return { page, problems };
}

async function quit(page) {
  await page.click("#back");
  await page.waitForURL(/main\.html$/);
  await page.waitForSelector("body[data-front-end-loaded='1']", { timeout: 60000 });
  await page.click("#quit");
  await page.waitForSelector("#farewell", { timeout: 60000 });
  let timer;
  const code = await Promise.race([game.exited, new Promise((resolve) => {
    timer = setTimeout(() => resolve("hung"), 120000);
  })]);
  clearTimeout(timer);
  assert.equal(code, 0, game.output);
}

test("Action 1 set to Space in the page is kept across runs", { timeout: 300000 }, async () => {
  let { page, problems } = await openControllers();
  const home = game.home;
  assert.equal(await page.textContent("h1"), "Controllers");
  assert.equal(await page.inputValue("#device"), "0");
  await page.click("button.configure[data-action='0']");
  await page.waitForSelector("#prompt:not(.hidden)");
  await page.keyboard.down("Space");
  await waitFor("Space on Action 1", async () => (await page.textContent("#action1")) === "Space");
  await page.keyboard.up("Space");
  await page.click("#save");
  await page.waitForSelector("body[data-saved='0']");
  await page.screenshot({ path: join(SCREENSHOTS, "controllers.png") });
  await quit(page);
  assert.deepEqual(problems, []);
  await page.close();
  await stopGame(game, true);

  ({ page, problems } = await openControllers(home));
  assert.equal(await page.textContent("#action1"), "Space");
  await quit(page);
  assert.deepEqual(problems, []);
});
