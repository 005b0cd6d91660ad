// The leagues page in headless Chromium over season leagues made by earlier
// runs of the same player (GELVARO_LEAGUE): the season grid lists them with
// their creation and change dates under its label, each header sorts (the
// dates by their keys), a row selects a league, and Load and Delete answer as
// the league server does for a kind other than the exhibition: no league
// object is handed out and only exhibition files are deleted.
import assert from "node:assert/strict";
import { existsSync, readdirSync, statSync, utimesSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { SCREENSHOTS, browserSession, openMainMenu, startGame, waitFor } from "./fixture.mjs";

// Month words 61-72 of the English word table.
const MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
  "November", "December"];
const shownDate = (date) => `${MONTHS[date.getMonth()]} ${date.getDate()}, ${date.getFullYear()}`;

const session = browserSession();

// The save files of a name anywhere in the player's home.
function savedFiles(folder, name) {
  const found = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) found.push(...savedFiles(path, name));
    else if (entry.name === name) found.push(path);
  }
  return found;
}

// A run with GELVARO_LEAGUE that quits from the main menu: the league is made
// (or played on) and saved as the run ends.
async function runWithLeague(home, league) {
  const game = await startGame(home, { GELVARO_LEAGUE: league });
  session.games.push(game);
  const { page } = await openMainMenu(session.browser, game);
  await page.click("#quit");
  await waitFor("the end of the run", () => game.code !== null, 120000);
  assert.equal(game.code, 0, game.output.slice(-4000));
  await page.close();
  return game.home;
}

const cells = (page, column) => page.$$eval(`#leagues tr td:nth-child(${column + 1})`, (tds) => tds.map((td) => td.textContent));

test("saved season leagues are listed, sorted, selected, loaded and kept", { timeout: 600000 }, async () => {
  const home = await runWithLeague(undefined, "Weekly");
  await runWithLeague(home, "Autumn");
  const [weekly] = savedFiles(home, "Weekly.sea");
  const [autumn] = savedFiles(home, "Autumn.sea");
  assert.ok(weekly && autumn, "both season files are saved");
  const weeklyCreated = shownDate(statSync(weekly).birthtime);
  const autumnCreated = shownDate(statSync(autumn).birthtime);
  // Change dates whose words sort the other way round from their days.
  const weeklyChanged = new Date(2003, 1, 1, 12);
  const autumnChanged = new Date(2001, 10, 20, 12);
  utimesSync(weekly, weeklyChanged, weeklyChanged);
  utimesSync(autumn, autumnChanged, autumnChanged);

  const game = await startGame(home);
  session.games.push(game);
  const { page, problems } = await openMainMenu(session.browser, game);
  await page.click("#leagues");
  await page.waitForURL(/leagues\.html$/);
  await page.waitForSelector("body[data-ready='1']");
  assert.equal(await page.inputValue("#league-type"), "3");
  assert.deepEqual([await page.textContent("#load"), await page.textContent("#delete")], ["Load", "Delete"]);
  assert.equal(await page.textContent("#grid-label"), "Season");  // word 2939
  assert.deepEqual(await page.$$eval("#leagues th", (ths) => ths.map((th) => th.textContent)),
    ["Name", "Created", "Changed"]);
  assert.deepEqual((await cells(page, 0)).sort(), ["Autumn", "Weekly"]);
  assert.deepEqual((await cells(page, 1)).sort(), [weeklyCreated, autumnCreated].sort());

  // Each header sorts; a second click reverses. The change dates sort by
  // their keys (by their words, February would come before November).
  // A sort is done once the grid is drawn anew: the clicked header leaves the page.
  const sortBy = async (column) => {
    const header = await page.$(`#leagues th:nth-child(${column + 1})`);
    await header.click();
    await waitFor(`column ${column} drawn sorted`, async () => !(await header.evaluate((cell) => cell.isConnected)), 10000);
  };
  await sortBy(0);
  assert.deepEqual(await cells(page, 0), ["Autumn", "Weekly"]);
  await sortBy(0);
  assert.deepEqual(await cells(page, 0), ["Weekly", "Autumn"]);
  await sortBy(2);
  await waitFor("the change dates in date order", async () =>
    JSON.stringify(await cells(page, 2)) === JSON.stringify([shownDate(autumnChanged), shownDate(weeklyChanged)]), 10000);
  assert.deepEqual(await cells(page, 0), ["Autumn", "Weekly"]);
  await sortBy(2);
  await waitFor("the change dates reversed", async () =>
    JSON.stringify(await cells(page, 0)) === JSON.stringify(["Weekly", "Autumn"]), 10000);
  await sortBy(1);
  await waitFor("the creation dates sorted", async () => (await cells(page, 1)).length === 2, 10000);

  // Selecting a row gives its league's name.
  await page.click("#leagues tr td:text-is('Weekly')");
  await page.waitForSelector("body[data-selected='Weekly']");
  assert.equal(await page.textContent("#selected"), "Weekly");
  await page.screenshot({ path: join(SCREENSHOTS, "leagues.png") });

  // Load: the server holds league type 3 but hands out no league object.
  await page.click("#load");
  await page.waitForSelector("body[data-loaded-type='3']");
  assert.equal(await page.getAttribute("body", "data-loaded-league"), "0");
  // Delete removes exhibition files only: the season file stays, still listed.
  await page.click("#delete");
  await page.waitForSelector("body[data-deleted='1']");
  assert.ok(existsSync(weekly), "Weekly.sea is kept");
  assert.deepEqual((await cells(page, 0)).sort(), ["Autumn", "Weekly"]);
  assert.deepEqual(problems, []);
});
