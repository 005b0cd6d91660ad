// The create-team page in headless Chromium: a new team is named, given a
// city and a goal horn (its listen button plays it), staffed with 18 skaters
// and 2 goalies picked from a league team's roster grid and saved; the
// exhibition page then offers it and a match started with it names it, and
// the next run from the same home still lists it among the created teams.
import assert from "node:assert/strict";
import { join } from "node:path";
import { test } from "node:test";
import { SCREENSHOTS, browserSession, openMainMenu, startGame, stopGame, waitFor } from "./fixture.mjs";

const session = browserSession();
const NAME = "Lakeside Otters";

async function openCreateTeam(game) {
  const { page, problems } = await openMainMenu(session.browser, game);
  await page.setViewportSize({ width: 1400, height: 1000 });
  await page.click("#create-team");
  await page.waitForURL(/createteam\.html$/);
  await page.waitForSelector("body[data-ready='1']", { timeout: 120000 });
  return { page, problems };
}

const count = (page, name) => page.evaluate((key) => Number(document.body.dataset[key] ?? 0), name);

// Picks the first candidate row of the league-roster grid and adds him.
async function addFirst(page, counter) {
  const before = await count(page, counter);
  await page.click("#league-roster tr:nth-child(2) td:nth-child(2)");
  await page.waitForSelector("#league-roster tr.selected");
  await page.click("#add");
  await waitFor(`${counter} to grow`, async () => (await count(page, counter)) === before + 1, 60000);
}

test("a created team is named, voiced, staffed, saved, offered and kept", { timeout: 900000 }, async () => {
  const game = await startGame(undefined, { GELVARO_PERIOD_SECONDS: "2" });
  session.games.push(game);
  const { page, problems } = await openCreateTeam(game);
  const createdBefore = await count(page, "created");

  await page.fill("#text-0", NAME);
  await page.dispatchEvent("#text-0", "change");
  await page.selectOption("#data-0", "3");
  await page.selectOption("#data-20", "2");
  await page.click("#listen-goal-horn");
  const teamOption = await page.$eval("#team", (select) => select.options[1].value);
  await page.selectOption("#team", teamOption);
  await page.selectOption("#filter", "0");
  for (let i = 0; i < 18; ++i) await addFirst(page, "skaters");
  await page.selectOption("#filter", "3");
  for (let i = 0; i < 2; ++i) await addFirst(page, "goalies");
  await page.screenshot({ path: join(SCREENSHOTS, "createteam.png") });

  await page.click("#save");
  await page.waitForSelector("body[data-saved='0']", { timeout: 120000 });
  await waitFor("the grid to list it", async () => (await count(page, "created")) === createdBefore + 1, 60000);
  assert.ok((await page.textContent("#created")).includes(NAME));

  await page.click("#back");
  await page.waitForURL(/main\.html$/);
  await page.waitForSelector("body[data-ready='1']", { timeout: 120000 });
  await page.click("#exhibition");
  await page.waitForURL(/exhibition\.html$/);
  await page.waitForSelector("body[data-ready='1']", { timeout: 120000 });
  const offered = await page.$$eval("#home option", (options) => options.map((option) => [option.value, option.textContent]));
  const ours = offered.find(([, text]) => text.includes("Lakeside"));
  assert.ok(ours, offered.join("|"));
  await page.selectOption("#home", { value: ours[0] });
  await page.waitForSelector(`#home[data-shown='${ours[0]}']`);
  await page.click("#play");
  const start = await waitFor("the match start", () => game.output.match(/GameMain - starting (.+) against (.+)\n/) ||
    game.code !== null, 120000);
  assert.ok(Array.isArray(start), game.output.slice(-4000));
  assert.ok(start[1].includes("LAKESIDE"), start[0]);
  assert.deepEqual(problems, []);
  const home = game.home;
  await stopGame(game, true);

  const again = await startGame(home);
  session.games.push(again);
  const second = await openCreateTeam(again);
  assert.ok((await second.page.textContent("#created")).includes(NAME));
  assert.deepEqual(second.problems, []);
});
