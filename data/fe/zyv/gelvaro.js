// The pages' side of the bridge to the game: calls, properties, page objects,
// event tables, the event loop and the grid widget. The session token and the
// page's number come in the page's <meta> tags, written by the game's server.

const meta = (name) => document.querySelector(`meta[name="${name}"]`)?.content ?? "";
const headers = {
  "Content-Type": "application/json",
  "X-Gelvaro-Token": meta("gelvaro-token"),
  "X-Gelvaro-Page": meta("gelvaro-page"),
};

// The control object is handle 1.
export const CONTROL = 1;

const handlers = new Map();
let farewellShown = null;

function deliver(events) {
  for (const { event, args } of events ?? []) {
    const handler = handlers.get(event);
    if (handler) handler(...args);
  }
}

// One bridge request; its result, or an Error with the bridge's refusal.
export async function request(body) {
  const response = await fetch("/bridge", { method: "POST", headers, body: JSON.stringify(body) });
  const reply = await response.json();
  deliver(reply.events);
  if (reply.error) throw new Error(reply.error);
  return reply;
}

export async function call(handle, name, args = []) {
  return (await request({ op: "call", handle, name, args })).result;
}

// A property; args are its index arguments (a team, a line), if any.
export async function get(handle, name, args = []) {
  return (await request({ op: "get", handle, name, args })).result;
}

export async function put(handle, name, value, args = []) {
  return (await request({ op: "put", handle, name, args, value })).hresult;
}

// A page object the game can read and fill; its handle.
export async function newObject(properties = {}) {
  return (await request({ op: "newObject", properties })).result.handle;
}

export async function readObject(handle) {
  return (await request({ op: "readObject", handle })).result;
}

// Registers the page's event functions ({name: function}); the handle of the
// event table to hand to the game.
export async function eventTable(functions) {
  for (const [name, fn] of Object.entries(functions)) handlers.set(name, fn);
  return (await request({ op: "newEventTable", handlers: Object.keys(functions) })).result.handle;
}

// A list text of the game ("key,label,key,label...") as [key, label] pairs.
export function listPairs(text) {
  const items = String(text ?? "").split(",");
  const pairs = [];
  for (let i = 0; i + 1 < items.length; i += 2) pairs.push([items[i], items[i + 1]]);
  return pairs;
}

// Fills a <select> with [key, label] pairs and selects value, if given.
export function fillSelect(select, pairs, value) {
  select.replaceChildren(...pairs.map(([key, label]) => {
    const option = document.createElement("option");
    option.value = key;
    option.textContent = label;
    return option;
  }));
  if (value !== undefined) select.value = String(value);
}

// A word of the game's word table 0 in the current language.
export async function word(number) {
  return call(CONTROL, "GetLocalizedText", [0, number, 0]);
}

// Fills every element with a data-word attribute with its word.
export async function labelPage() {
  const elements = [...document.querySelectorAll("[data-word]")];
  await Promise.all(elements.map(async (element) => {
    element.textContent = await word(Number(element.dataset.word));
  }));
}

// Waits for the game's events until it says farewell; onFarewell gets its text.
export async function eventLoop(onFarewell) {
  for (;;) {
    let reply;
    try {
      const response = await fetch("/events", { headers });
      if (!response.ok) return;
      reply = await response.json();
    } catch {
      return;  // the game has closed its server
    }
    deliver(reply.events);
    if (reply.farewell) {
      farewellShown = reply.farewell;
      onFarewell?.(reply.farewell);
      return;
    }
  }
}

export function farewell() {
  return farewellShown;
}

// Shows the game's farewell over the page, in the words the page holds
// (elements "match-starting" and "goodbye"): the server is gone by then.
export function showFarewell(text) {
  const note = document.createElement("div");
  note.className = "farewell";
  note.id = "farewell";
  const said = document.getElementById(text === "match starting" ? "match-starting" : "goodbye");
  note.textContent = said?.textContent || text;
  document.body.replaceChildren(note);
}

// Credits and similar texts: "<P>" starts a paragraph, "<BR>" breaks a line;
// everything else is shown as text.
export function markupNodes(text) {
  const nodes = [];
  let paragraph = document.createElement("p");
  for (const part of String(text ?? "").split(/(<P>|<BR>)/i)) {
    if (/^<P>$/i.test(part)) {
      if (paragraph.childNodes.length) nodes.push(paragraph);
      paragraph = document.createElement("p");
    } else if (/^<BR>$/i.test(part)) {
      paragraph.append(document.createElement("br"));
    } else if (part) {
      paragraph.append(document.createTextNode(part));
    }
  }
  if (paragraph.childNodes.length) nodes.push(paragraph);
  return nodes;
}

// The grid's icon folder as a path below the served front-end folder "fe"
// (the game gives it from the game folder on: ".../fe/zyv/images2/common").
function iconPath(folder) {
  const slashed = String(folder ?? "").replaceAll("\\", "/");
  const at = slashed.lastIndexOf("fe/zyv/");
  const below = at >= 0 ? slashed.slice(at + "fe/".length) : slashed;
  return below && !below.endsWith("/") ? `${below}/` : below;
}

// Draws a grid control's snapshot into element (a <table>); a header click
// sorts the column through the game's comparators, a second click reverses.
// Options: byKey, the columns that sort by their cells' hidden values (dates
// shown in words); onChange, called after a sort or a selection is drawn.
export async function drawGrid(element, handle, options = {}) {
  const grid = (await request({ op: "readGrid", handle })).result;
  const head = document.createElement("tr");
  grid.columns.forEach((column, index) => {
    const cell = document.createElement("th");
    cell.textContent = column.caption;
    cell.addEventListener("click", async () => {
      const descending = grid.sort[0] === index && !grid.sort[1];
      await request({ op: "sortGrid", handle, column: index, descending, byKey: options.byKey?.includes(index) ?? false });
      await drawGrid(element, handle, options);
      await options.onChange?.();
    });
    head.append(cell);
  });
  const rows = grid.rows.map((cells, rowIndex) => {
    const row = document.createElement("tr");
    if (grid.selection[0] === rowIndex) row.className = "selected";
    cells.forEach((cell, columnIndex) => {
      const td = document.createElement("td");
      for (const icon of cell.icons ?? []) {
        const picture = grid.icons[String(icon)];
        if (!picture) continue;
        const image = document.createElement("img");
        image.src = `/fe/${iconPath(grid.iconFolder)}${picture}`;
        image.alt = "";
        td.append(image);
      }
      td.append(document.createTextNode(cell.text));
      td.addEventListener("click", async () => {
        await request({ op: "selectGrid", handle, row: rowIndex, column: columnIndex });
        await drawGrid(element, handle, options);
        await options.onChange?.();
      });
      row.append(td);
    });
    return row;
  });
  element.replaceChildren(head, ...rows);
}

// The game's audio and device objects (handles), asked for once per page.
let audioHandle = null;
export async function audioObject() {
  if (audioHandle === null) audioHandle = (await get(CONTROL, "AudioInterface")).handle;
  return audioHandle;
}

let deviceHandle = null;
export async function deviceObject() {
  if (deviceHandle === null) deviceHandle = (await get(CONTROL, "DeviceInterface")).handle;
  return deviceHandle;
}

// The menu sounds: a button plays the hover sound when the pointer comes
// onto it and the click sound when pressed; the page plays the open sound
// now and the close sound when it goes. A sound that cannot be asked for is
// skipped (the game may be closing).
export async function menuSounds() {
  const audio = await audioObject();
  const play = (name) => call(audio, name).catch(() => {});
  for (const button of document.querySelectorAll("button")) {
    button.addEventListener("mouseenter", () => play("PlayMenuHoverSFX"));
    button.addEventListener("click", () => play("PlayButtonClickSFX"));
  }
  window.addEventListener("pagehide", () => play("PlayMenuCloseSFX"));
  await play("PlayMenuOpenSFX");
}

// Hands the page's keys to the game while the page has the keyboard.
export function forwardKeys() {
  const send = (event, down) => {
    if (event.repeat) return;
    request({ op: "key", code: event.keyCode, down }).catch(() => {});
  };
  document.addEventListener("keydown", (event) => send(event, true));
  document.addEventListener("keyup", (event) => send(event, false));
}
