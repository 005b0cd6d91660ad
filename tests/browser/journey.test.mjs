// A player's journey through the pages in headless Chromium: the title, the
// main menu, the credits, the settings, the leagues, the team page, the
// exhibition with its statistics and trades, back, and Quit ending the game
// with 0. Every page is seen at 1024 x 768 and 1280 x 960 in one tab: nothing
// lies where scrolling cannot reach it, no drop-down is blank or cuts its
// choices, and the exhibition shows both sides whole on first display.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { SCREENSHOTS, launchBrowser, newPage, startGame, stopGame, waitFor } from "./fixture.mjs";

const SIZES = [{ width: 1024, height: 768 }, { width: 1280, height: 960 }];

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

// What a player could not reach or read on the page shown, one text each:
// anything above or left of the page or of the box that scrolls it, past the
// edge of a box that does not scroll, past the right of a box that scrolls
// only to show more rows (grids alone scroll sideways), a drop-down without a
// shown choice or narrower than its longest choice.
function unreachable() {
  const problems = [];
  const name = (element) => {
    const shown = element.tagName === "SELECT" ? element.selectedOptions[0]?.text ?? "" : element.textContent;
    const text = shown.trim().slice(0, 24);
    return `${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ""}${text ? ` "${text}"` : ""}`;
  };
  const scrolls = (overflow) => overflow === "auto" || overflow === "scroll";
  const slack = 0.5;
  const pageStyles = [document.documentElement, document.body].map((element) => getComputedStyle(element));
  const pageScrollsAcross = pageStyles.every((style) => !["hidden", "clip"].includes(style.overflowX));
  const pageWidth = document.documentElement.clientWidth;
  for (const element of document.body.querySelectorAll("*")) {
    const style = getComputedStyle(element);
    const box = element.getBoundingClientRect();
    if (style.visibility !== "visible" || box.width === 0 || box.height === 0) continue;
    if (scrolls(style.overflowX) && !element.matches("table.grid") && element.scrollWidth > element.clientWidth + 1)
      problems.push(`${name(element)} hides ${element.scrollWidth - element.clientWidth} px past its right edge`);
    if (box.top + window.scrollY < -slack || box.left + window.scrollX < -slack)
      problems.push(`${name(element)} lies above or left of the page (${Math.round(box.left)}, ${Math.round(box.top)})`);
    if (!pageScrollsAcross && box.right > pageWidth + slack)
      problems.push(`${name(element)} runs past the right edge (${Math.round(box.right)} of ${pageWidth})`);
    // The nearest box that clips it: reachable only inside what that box scrolls.
    for (let outer = element.parentElement; outer && outer !== document.body; outer = outer.parentElement) {
      const outerStyle = getComputedStyle(outer);
      if (outerStyle.overflowX === "visible" && outerStyle.overflowY === "visible") continue;
      const frame = outer.getBoundingClientRect();
      const left = frame.left + outer.clientLeft;
      const top = frame.top + outer.clientTop;
      if (box.left < left - outer.scrollLeft - slack || box.top < top - outer.scrollTop - slack)
        problems.push(`${name(element)} lies before the start of ${name(outer)}`);
      if (!scrolls(outerStyle.overflowX) && box.right > left + outer.clientWidth + slack)
        problems.push(`${name(element)} is cut at the right of ${name(outer)}`);
      if (!scrolls(outerStyle.overflowY) && box.bottom > top + outer.clientHeight + slack)
        problems.push(`${name(element)} is cut at the bottom of ${name(outer)}`);
      break;
    }
  }
  const measure = document.createElement("canvas").getContext("2d");
  for (const select of document.querySelectorAll("select")) {
    const style = getComputedStyle(select);
    if (select.getBoundingClientRect().width === 0) continue;
    if (select.selectedIndex < 0 || select.options[select.selectedIndex].text.trim() === "") {
      problems.push(`${name(select)} shows no choice`);
      continue;
    }
    measure.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const widest = Math.max(...[...select.options].map((option) => measure.measureText(option.text).width));
    // The text shares the box with the drop-down's arrow.
    const room = select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - 20;
    if (widest > room + slack) problems.push(`${name(select)} cuts its choices (${Math.round(widest)} in ${Math.round(room)})`);
  }
  return problems;
}

// The page shown, at both sizes, from the top; the tab ends at the first size.
async function checkPage(page, label) {
  for (const size of SIZES) {
    await page.setViewportSize(size);
    await page.evaluate(() => window.scrollTo(0, 0));
    const problems = await page.evaluate(unreachable);
    assert.deepEqual(problems, [], `${label} at ${size.width} x ${size.height}`);
    await page.screenshot({ path: join(SCREENSHOTS, `${label}-${size.width}.png`) });
  }
  await page.setViewportSize(SIZES[0]);
}

// A button that leads to another page; ready once the page says so.
async function go(page, button, address, ready = "body[data-ready='1']") {
  await page.click(button);
  await page.waitForURL(address);
  await page.waitForSelector(ready, { timeout: 60000 });
}

// Both sides as the exhibition page first shows them: logos loaded and
// shown, jerseys to choose.
async function checkSidesShown(page) {
  for (const side of ["home", "away"]) {
    await page.waitForSelector(`#${side}-logo:not(.hidden)`, { timeout: 10000 });
    assert.ok(await page.$eval(`#${side}-logo`, (logo) => logo.naturalWidth) > 0, side);
    assert.ok((await page.$$(`#${side}-jersey option`)).length >= 2, `${side} jerseys`);
  }
}

test("every page at two window sizes, then Quit", { timeout: 300000 }, async () => {
  const page = await newPage(browser, { viewport: SIZES[0] });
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
  await checkPage(page, "title");

  const menu = "body[data-front-end-loaded='1']";
  // The title goes on by itself after a few seconds: it may be gone already.
  await page.click("#start", { timeout: 1000 }).catch(() => {});
  await page.waitForURL(/main\.html$/);
  await page.waitForSelector(menu, { timeout: 60000 });
  // The game shows the main menu and tells the page so.
  await waitFor("the main menu state", () => /front-end state 1 to 2/.test(game.output));
  assert.equal(await page.textContent("#credits"), "Credits");
  assert.equal(await page.isEnabled("#exhibition"), true);
  assert.equal(await page.isEnabled("#quit"), true);
  await checkPage(page, "main");

  await go(page, "#credits", /credits\.html$/);
  const headings = await page.$$eval("section.area h2", (nodes) => nodes.map((node) => node.textContent));
  assert.deepEqual(headings, ["Development", "Quality Assurance", "Localization", "Support", "Legal", "Audio",
    "Special Thanks"]);
  const development = await page.textContent("section.area:first-child");
  assert.match(development, /Development Team/);
  assert.doesNotMatch(development, /<P>|<BR>|<C>/);
  await checkPage(page, "credits");
  // Back in the main menu, the page loaded again hears FrontEndLoaded.
  await go(page, "#back", /main\.html$/, menu);

  await go(page, "#settings", /settings\.html$/);
  await checkPage(page, "settings");
  await go(page, "#back", /main\.html$/, menu);

  await go(page, "#leagues", /leagues\.html$/);
  await checkPage(page, "leagues");
  await go(page, "#back", /main\.html$/, menu);

  await go(page, "#teams", /team\.html$/, "body[data-team]");
  await page.waitForSelector("body[data-ready='1']", { timeout: 60000 });
  await checkPage(page, "team");
  await go(page, "#back", /main\.html$/, menu);

  await go(page, "#exhibition", /exhibition\.html$/);
  await checkSidesShown(page);
  assert.equal(await page.textContent("#swap"), "Swap teams");
  await checkPage(page, "exhibition");
  await go(page, "#statistics", /stats\.html$/);
  await checkPage(page, "stats");
  await go(page, "#back", /exhibition\.html$/);
  await go(page, "#trades", /trades\.html$/);
  await checkPage(page, "trades");
  await go(page, "#back", /exhibition\.html$/);
  await go(page, "#back", /main\.html$/, menu);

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
