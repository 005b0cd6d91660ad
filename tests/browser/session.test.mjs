// The player's session against other pages in the same browser: a page of
// another site (served from 127.0.0.2) that loads the game's start and its
// pages as images and frames the main menu, and a frame of the main menu in
// the player's own tab. The player's tab keeps working, and a framed menu
// shows nothing and calls nothing.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { test } from "node:test";
import { browserSession, openMainMenu, startGame, waitFor } from "./fixture.mjs";

const session = browserSession();

// A bridge call of the page's own session, as its scripts make it: the status.
async function bridgeStatus(page) {
  return page.evaluate(async () => {
    const meta = (name) => document.querySelector(`meta[name="${name}"]`).content;
    const reply = await fetch("/bridge", {
      method: "POST",
      headers: {
        "Content-Type": "application/json",
        "X-Gelvaro-Token": meta("gelvaro-token"),
        "X-Gelvaro-Page": meta("gelvaro-page"),
      },
      body: JSON.stringify({ op: "call", handle: 1, name: "GetVersionNum" }),
    });
    return reply.status;
  });
}

// A server of another site on 127.0.0.2 serving one page: its address.
async function foreignSite(html) {
  const server = createServer((request, response) => {
    response.writeHead(200, { "Content-Type": "text/html" });
    response.end(html);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.2", resolve));
  return { server, url: `http://127.0.0.2:${server.address().port}/` };
}

// Whether a frame shows anything of the game: a blocked frame holds the
// browser's error page or nothing.
async function frameShowsTheMenu(frame) {
  try {
    return await frame.evaluate(() => document.querySelector("body[data-front-end-loaded='1']") !== null ||
      document.querySelector("meta[name='gelvaro-token']") !== null);
  } catch {
    return false;
  }
}

test("another site's images and frames leave the player's tab working", { timeout: 240000 }, async () => {
  const game = await startGame();
  session.games.push(game);
  // One browser profile for the player's tab and the other site's, so the
  // session's cookie exists beside it.
  const profile = await session.browser.newContext({ viewport: { width: 1024, height: 768 } });
  const { page, problems } = await openMainMenu(profile, game);
  assert.equal(await bridgeStatus(page), 200);
  const game127 = `http://127.0.0.1:${game.port}`;
  const images = [`<img src="${game127}/">`];
  for (let n = 0; n < 16; ++n) images.push(`<img src="${game127}/fe/zyv/main.html?n=${n}">`);
  const site = await foreignSite(`<!DOCTYPE html><html><body>${images.join("")}` +
    `<iframe id="framed" src="${game127}/fe/zyv/main.html"></iframe></body></html>`);
  try {
    const foreign = await profile.newPage();
    // Each request's outcome: its status, or how the browser ended it. The
    // browser blocks an answer it may not show another site (ORB, frame
    // options) after the server gave it.
    const outcomes = new Map();
    const calls = [];
    foreign.on("request", (request) => {
      if (!request.url().startsWith(game127)) return;
      outcomes.set(request, "pending");
      if (/\/(bridge|events)/.test(request.url())) calls.push(request.url());
    });
    foreign.on("requestfinished", async (request) => {
      if (outcomes.has(request)) outcomes.set(request, (await request.response())?.status() ?? "no answer");
    });
    foreign.on("requestfailed", (request) => {
      if (outcomes.has(request)) outcomes.set(request, request.failure()?.errorText);
    });
    await foreign.goto(site.url, { waitUntil: "load" });
    await waitFor("the foreign page's 18 requests ended",
      () => outcomes.size >= 18 && [...outcomes.values()].every((outcome) => outcome !== "pending"), 30000);
    const answered = new Set([403, "net::ERR_BLOCKED_BY_ORB", "net::ERR_BLOCKED_BY_RESPONSE"]);
    for (const [request, outcome] of outcomes) assert.ok(answered.has(outcome), `${request.url()}: ${outcome}`);
    const framed = foreign.frames().find((frame) => frame !== foreign.mainFrame());
    assert.ok(framed, "the frame exists");
    assert.equal(await frameShowsTheMenu(framed), false, "the framed menu shows nothing");
    assert.deepEqual(calls, [], "the frame calls nothing");
    await foreign.close();
    assert.equal(await bridgeStatus(page), 200, "the player's tab still works");
    // The menu still answers its own buttons' calls: the credits open and come back.
    await page.click("#credits");
    await page.waitForURL(/credits\.html$/);
    await page.goBack();
    await page.waitForSelector("body[data-front-end-loaded='1']", { timeout: 60000 });
    assert.equal(await bridgeStatus(page), 200);
    assert.deepEqual(problems, []);
  } finally {
    site.server.close();
    await profile.close();
  }
});

test("the menu framed in the player's own tab is blocked and calls nothing", { timeout: 240000 }, async () => {
  const game = await startGame();
  session.games.push(game);
  const { page, problems } = await openMainMenu(session.browser, game);
  const calls = [];
  page.on("request", (request) => {
    if (request.frame() !== page.mainFrame() && /\/(bridge|events)/.test(request.url())) calls.push(request.url());
  });
  const framedResponse = page.waitForResponse((response) => /\/fe\/zyv\/main\.html\?framed$/.test(response.url()));
  await page.evaluate(() => {
    const frame = document.createElement("iframe");
    frame.src = "main.html?framed";
    document.body.append(frame);
  });
  const response = await framedResponse;
  assert.equal(response.status(), 200, "served to the player's own tab");
  assert.match(response.headers()["content-security-policy"], /frame-ancestors 'none'/);
  assert.equal(response.headers()["x-frame-options"], "DENY");
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const framed = page.frames().find((frame) => frame !== page.mainFrame());
  assert.ok(framed, "the frame exists");
  assert.equal(await frameShowsTheMenu(framed), false, "the framed menu shows nothing");
  assert.deepEqual(calls, [], "the framed menu calls nothing");
  assert.equal(await bridgeStatus(page), 200);
  assert.deepEqual(problems, []);
});
