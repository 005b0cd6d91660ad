// Requests a page of another site, or a hostile client, could send: each is
// answered 4xx, and a good bridge call afterwards still works.
import assert from "node:assert/strict";
import { connect } from "node:net";
import { after, before, test } from "node:test";
import { startGame, stopGame } from "./fixture.mjs";

let game;
let session;  // {token, page}
let cookie;  // the session's cookie, as the player's browser sends it

// One raw request on its own connection; the status of the reply (0 when the
// connection closed without one).
function raw(text, port = game.port) {
  return new Promise((resolve, reject) => {
    const socket = connect(port, "127.0.0.1");
    let received = "";
    socket.setTimeout(20000, () => {
      socket.destroy();
      reject(new Error(`no answer to ${JSON.stringify(text.slice(0, 60))}`));
    });
    socket.on("data", (chunk) => {
      received += chunk.toString("latin1");
      const end = received.indexOf("\r\n\r\n");
      if (end < 0) return;
      const length = Number(/content-length: (\d+)/i.exec(received.slice(0, end))?.[1] ?? 0);
      if (received.length >= end + 4 + length) {
        socket.destroy();
        resolve({ status: Number(received.slice(9, 12)), headers: received.slice(0, end),
          body: received.slice(end + 4, end + 4 + length) });
      }
    });
    socket.on("close", () => resolve({ status: 0, headers: "", body: "" }));
    socket.on("error", reject);
    socket.write(text, "latin1");
  });
}

const host = () => `127.0.0.1:${game.port}`;

function bridgeRequest(body, { token = session.token, page = session.page, type = "application/json",
  origin = null, extra = "" } = {}) {
  return `POST /bridge HTTP/1.1\r\nHost: ${host()}\r\nContent-Type: ${type}\r\n` +
    (token === null ? "" : `X-Gelvaro-Token: ${token}\r\n`) + `X-Gelvaro-Page: ${page}\r\n` +
    (origin ? `Origin: ${origin}\r\n` : "") + extra + `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
}

async function openPage() {
  const reply = await raw(`GET /fe/zyv/main.html HTTP/1.1\r\nHost: ${host()}\r\nCookie: ${cookie}\r\n\r\n`);
  assert.equal(reply.status, 200);
  return {
    token: /name="gelvaro-token" content="([0-9a-f]{32})"/.exec(reply.body)[1],
    page: Number(/name="gelvaro-page" content="(\d+)"/.exec(reply.body)[1]),
  };
}

const GOOD = JSON.stringify({ op: "call", handle: 1, name: "GetVersionNum" });

before(async () => {
  game = await startGame();
  const start = await raw(`GET / HTTP/1.1\r\nHost: ${host()}\r\n\r\n`);
  assert.equal(start.status, 302);
  cookie = /set-cookie: (gelvaro_session=[0-9a-f]{32})/i.exec(start.headers)[1];
  session = await openPage();
});

after(async () => {
  await stopGame(game);
});

test("every hostile request is answered 4xx and the game is unharmed", { timeout: 180000 }, async () => {
  const other = await openPage();
  const made = await raw(bridgeRequest(JSON.stringify({ op: "newObject", properties: { a: 1 } }),
    { page: other.page }));
  assert.equal(made.status, 200);
  const otherHandle = JSON.parse(made.body).result.handle;
  const nested = "[".repeat(17) + "]".repeat(17);
  const rows = [
    ["wrong Host", `GET /fe/zyv/main.html HTTP/1.1\r\nHost: evil.example:${game.port}\r\n\r\n`],
    ["wrong Host on the bridge", bridgeRequest(GOOD).replace(`Host: ${host()}`, "Host: evil.example")],
    ["foreign Origin", bridgeRequest(GOOD, { origin: "http://evil.example" })],
    ["no token", bridgeRequest(GOOD, { token: null })],
    ["wrong token", bridgeRequest(GOOD, { token: "0".repeat(32) })],
    ["text/plain body", bridgeRequest(GOOD, { type: "text/plain" })],
    ["65 KiB body", bridgeRequest(JSON.stringify({ op: "call", handle: 1, name: "x".repeat(65 * 1024) }))],
    ["9 KiB header block", bridgeRequest(GOOD, { extra: `X-Filler: ${"a".repeat(9 * 1024)}\r\n` })],
    ["nesting 17 deep", bridgeRequest(nested)],
    ["a parent folder", `GET /fe/../README.md HTTP/1.1\r\nHost: ${host()}\r\n\r\n`],
    ["an escaped parent folder", `GET /fe/%2e%2e/x HTTP/1.1\r\nHost: ${host()}\r\n\r\n`],
    ["an unknown extension", `GET /fe/zyv/main.exe HTTP/1.1\r\nHost: ${host()}\r\n\r\n`],
    ["a chunked body", `POST /bridge HTTP/1.1\r\nHost: ${host()}\r\nTransfer-Encoding: chunked\r\n` +
      `Content-Type: application/json\r\nX-Gelvaro-Token: ${session.token}\r\nX-Gelvaro-Page: ${session.page}` +
      `\r\n\r\n${GOOD.length.toString(16)}\r\n${GOOD}\r\n0\r\n\r\n`],
    ["a handle of another session",
      bridgeRequest(JSON.stringify({ op: "readObject", handle: otherHandle }))],
  ];
  for (const [what, request] of rows) {
    const reply = await raw(request);
    assert.ok(reply.status >= 400 && reply.status < 500, `${what}: ${reply.status} ${reply.body}`);
  }
  const good = await raw(bridgeRequest(GOOD));
  assert.equal(good.status, 200);
  assert.equal(JSON.parse(good.body).result, "version 1.01");
});
