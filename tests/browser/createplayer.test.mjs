// The create-player page in headless Chromium: a new player gets a name, a
// position, a height and a play style while his 3D preview follows (the
// picture changes after the height change); Save lists him in the created
// players' grid, and the next run from the same home still lists him.
import assert from "node:assert/strict";
import { join } from "node:path";
import { test } from "node:test";
import { SCREENSHOTS, browserSession, openMainMenu, startGame, stopGame, waitFor } from "./fixture.mjs";

const session = browserSession();

async function openCreatePlayer(game) {
  const { page, problems } = await openMainMenu(session.browser, game);
  await page.setViewportSize({ width: 1400, height: 900 });
  assert.equal(await page.textContent("#create-player"), "Create a Player");
  await page.click("#create-player");
  await page.waitForURL(/createplayer\.html$/);
  await page.waitForSelector("body[data-ready='1']", { timeout: 120000 });
  return { page, problems };
}

const frames = (page) => page.evaluate(() => Number(document.body.dataset.frames ?? 0));

// The preview picture as the page shows it, after at least one more frame.
async function nextPicture(page) {
  const seen = await frames(page);
  await waitFor("a preview frame", async () => (await frames(page)) > seen + 1, 120000);
  return page.locator("#preview").screenshot();
}

async function changed(page, action) {
  const before = Number(await page.evaluate(() => document.body.dataset.changes ?? 0));
  await action();
  await waitFor("the page to read the player again",
    async () => Number(await page.evaluate(() => document.body.dataset.changes ?? 0)) > before, 120000);
}

async function enter(page, selector, value) {
  await page.fill(selector, value);
  await page.dispatchEvent(selector, "change");
}

test("a created player is named, shaped, previewed, saved and kept", { timeout: 900000 }, async () => {
  const game = await startGame();
  session.games.push(game);
  const { page, problems } = await openCreatePlayer(game);
  const createdBefore = Number(await page.evaluate(() => document.body.dataset.created));

  await changed(page, () => enter(page, "#FirstName", "Tobbe"));
  await changed(page, () => enter(page, "#LastName", "Kvarnlund"));
  await changed(page, () => page.selectOption("#position", "1"));
  const before = await nextPicture(page);
  await page.click("[data-tab='body']");
  await changed(page, () => enter(page, "#Height", "82"));
  const after = await nextPicture(page);
  assert.notDeepEqual(after, before, "the preview follows the height");
  await page.click("[data-tab='style']");
  await changed(page, () => page.selectOption("#PlayStyle", "3"));
  await page.screenshot({ path: join(SCREENSHOTS, "createplayer.png") });

  await page.click("#save");
  await page.waitForSelector("body[data-saved='0']", { timeout: 120000 });
  await waitFor("the grid to list him",
    async () => Number(await page.evaluate(() => document.body.dataset.created)) === createdBefore + 1, 60000);
  assert.ok((await page.textContent("#created")).includes("Kvarnlund, Tobbe"));
  assert.deepEqual(problems, []);
  const home = game.home;
  await stopGame(game, true);

  const again = await startGame(home);
  session.games.push(again);
  const second = await openCreatePlayer(again);
  assert.ok((await second.page.textContent("#created")).includes("Kvarnlund, Tobbe"));
  assert.deepEqual(second.problems, []);
});
