// The controllers page in headless Chromium: a player configures the
// keyboard's Action 1 by pressing Space in the page, saves and quits; the
// next run from the same home shows Space again.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { SCREENSHOTS, backAndQuit, launchBrowser, openFromMainMenu, stopGame, waitFor } from "./fixture.mjs";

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

test("Action 1 set to Space in the page is kept across runs", { timeout: 300000 }, async () => {
  let page;
  let problems;
  ({ game, page, problems } = await openFromMainMenu(browser, undefined, "#controllers", /controllers\.html$/));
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
  assert.equal(await backAndQuit(page, game, problems), 0, game.output);
  assert.deepEqual(problems, []);
  await page.close();
  await stopGame(game, true);

  ({ game, page, problems } = await openFromMainMenu(browser, home, "#controllers", /controllers\.html$/));
  assert.equal(await page.textContent("#action1"), "Space");
  assert.equal(await backAndQuit(page, game, problems), 0, game.output);
  assert.deepEqual(problems, []);
});
