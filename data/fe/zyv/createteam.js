// The create-team page: the created teams in a grid (New, Edit), the edited
// team's three names, city, chant and horns (each with a listen button), its
// numbered team values, and its roster picked from a league team's players
// or the free agents, with the roster's counts; Save answers with its text.
import { CONTROL, audioObject, call, drawGrid, eventLoop, fillSelect, get, labelPage, listPairs, newObject, put,
  readObject, request, showFarewell, word } from "./gelvaro.js";

const $ = (id) => document.getElementById(id);
const FREE_AGENTS = 10000;
// The sound choices: the select, its list, and the audio member that plays a choice.
const SOUNDS = [
  ["data-0", "GetCityList", null], ["data-5", "GetChantList", "PlayCrowdChant"],
  ["data-20", "GetGoalHornList", "PlayGoalHorn"], ["data-19", "GetPeriodHornList", "PlayPeriodHorn"],
];
// The numbered team values: plain numbers, mapped choices (highest page value) and flags.
const NUMBERS = [2, 3, 4, 6, 7, 8, 13, 14, 18, 21, 22, 23];
const CHOICES = [[9, 15], [10, 15], [11, 15], [12, 6], [15, 8], [16, 7]];
const FLAGS = [24, 25];
const SAVE_WORDS = { 0: 4595, 1: 4596, 2: 4597 };

let team = 0;
let created = 0;
let leagueGrid = 0;
let customGrid = 0;
let status = 0;

function valueInputs() {
  const label = (code, input) => {
    const element = document.createElement("label");
    const caption = document.createElement("span");
    caption.textContent = `#${code}`;
    input.id = `data-${code}`;
    input.dataset.code = String(code);
    element.append(caption, input);
    return element;
  };
  const inputs = NUMBERS.map((code) => {
    const input = document.createElement("input");
    input.type = "number";
    return label(code, input);
  });
  for (const [code, last] of CHOICES) {
    const select = document.createElement("select");
    const first = code === 16 ? 0 : 1;
    fillSelect(select, [["0", "-"], ...Array.from({ length: last - first + 1 }, (_, i) => [String(first + i), String(first + i)])]);
    inputs.push(label(code, select));
  }
  for (const code of FLAGS) {
    const box = document.createElement("input");
    box.type = "checkbox";
    inputs.push(label(code, box));
  }
  $("values").replaceChildren(...inputs);
}

const dataFields = () => document.querySelectorAll("[data-code]");

async function readTeam() {
  for (const field of [0, 1, 2]) $(`text-${field}`).value = (await get(team, "TeamString", [field])) ?? "";
  for (const element of dataFields()) {
    const value = await get(team, "TeamData", [Number(element.dataset.code)]);
    if (element.type === "checkbox") element.checked = Boolean(value);
    else element.value = String(value ?? 0);
  }
}

async function showStatus() {
  const counts = await readObject(status);
  $("forwards").textContent = String(counts.nNumForwards ?? 0);
  $("defences").textContent = String(counts.nNumDefences ?? 0);
  $("goalies").textContent = String(counts.nNumGoalies ?? 0);
  document.body.dataset.skaters = String(counts.nNumSkaters ?? 0);
  document.body.dataset.goalies = String(counts.nNumGoalies ?? 0);
}

async function showRosters() {
  const filter = Number($("filter").value);
  const rating = Number($("rating").value);
  await call(team, "FillLeagueRosterGrid", [Number($("team").value), filter, rating, { handle: leagueGrid }]);
  await drawGrid($("league-roster"), leagueGrid);
  await call(team, "FillCustomRosterGrid", [filter, rating, { handle: customGrid }]);
  await drawGrid($("custom-roster"), customGrid);
  document.body.dataset.candidates = String((await request({ op: "readGrid", handle: leagueGrid })).result.rows.length);
}

async function showRatings() {
  const list = $("filter").value === "3" ? "GetGoalieAttributeList" : "GetSkaterAttributeList";
  fillSelect($("rating"), listPairs(await call(team, list)), 0);
}

async function showTeams() {
  const pairs = listPairs(await call(team, "GetTeamList", [Number($("league").value)]));
  fillSelect($("team"), [[String(FREE_AGENTS), await word(4599)], ...pairs.filter(([key]) => Number(key) !== FREE_AGENTS)]);
}

async function showCreated() {
  await call(team, "FillCreatedTeamsGrid", [{ handle: created }]);
  await drawGrid($("created"), created);
  document.body.dataset.created = String((await request({ op: "readGrid", handle: created })).result.rows.length);
  await readTeam();
  await call(team, "GetTeamRosterStatus", [{ handle: status }]);
  await showStatus();
}

// The hidden key of the selected row of a grid, -1 when none is selected.
async function selectedKey(handle, column) {
  const shown = (await request({ op: "readGrid", handle })).result;
  const row = shown.selection[0];
  return row >= 0 && shown.rows[row] ? Number(shown.rows[row][column].value) : -1;
}

await labelPage();
const server = (await get(CONTROL, "LeagueServerInterface")).handle;
await call(server, "LoadLeagueInternal", [0, ""]);
const league = (await get(server, "LeagueDispatch")).handle;
const manager = (await get(league, "ManagerInterface")).handle;
team = (await get(manager, "CreateTeamInterface")).handle;
await call(team, "Enter");
status = await newObject({ nNumForwards: 0, nNumDefences: 0, nNumSkaters: 0, nNumGoalies: 0, nNumEmpty: 0,
  bActiveChanged: 0, bIsActive: 0 });
created = (await request({ op: "newGrid" })).result.handle;
leagueGrid = (await request({ op: "newGrid" })).result.handle;
customGrid = (await request({ op: "newGrid" })).result.handle;
await call(team, "InitCreatedTeamsGrid", [{ handle: created }]);
await call(team, "InitLeagueRosterGrid", [{ handle: leagueGrid }, 0]);
await call(team, "InitLeagueRosterGrid", [{ handle: customGrid }, 0]);
valueInputs();
for (const [id, list] of SOUNDS) fillSelect($(id), listPairs(await call(team, list)));
fillSelect($("nickname"), listPairs(await call(team, "GetNickNameList")));
fillSelect($("league"), [0, 1, 2, 3, 4, 5].map((n) => [String(n), String(n + 1)]), 0);
await showTeams();
await showRatings();
await showCreated();
await showRosters();

for (const field of [0, 1, 2]) $(`text-${field}`).addEventListener("change", () => put(team, "TeamString", $(`text-${field}`).value, [field]));
for (const element of dataFields()) {
  element.addEventListener("change", () => {
    const value = element.type === "checkbox" ? (element.checked ? 1 : 0) : Number(element.value);
    return put(team, "TeamData", value, [Number(element.dataset.code)]);
  });
}
// A nickname chosen names the team; the name can be edited on.
$("nickname").addEventListener("change", async () => {
  $("text-0").value = $("nickname").selectedOptions[0]?.textContent ?? "";
  await put(team, "TeamString", $("text-0").value, [0]);
});
const audio = await audioObject();
const listen = (member, select) => () => call(audio, member, [Number(select.value)]).catch(() => {});
$("listen-nickname").addEventListener("click", listen("PlayTeamNickname", $("nickname")));
for (const [id, , member] of SOUNDS) {
  const button = $(id).parentElement.querySelector("button");
  if (member && button) button.addEventListener("click", listen(member, $(id)));
}
$("league").addEventListener("change", async () => {
  await showTeams();
  await showRosters();
});
$("team").addEventListener("change", showRosters);
$("filter").addEventListener("change", async () => {
  await showRatings();
  await showRosters();
});
$("rating").addEventListener("change", showRosters);
$("add").addEventListener("click", async () => {
  const player = await selectedKey(leagueGrid, 1);
  if (player < 0) return;
  await call(team, "AddPlayerToCustomTeam", [Number($("team").value), player, { handle: status }, 0]);
  await showStatus();
  await showRosters();
});
$("remove").addEventListener("click", async () => {
  const player = await selectedKey(customGrid, 1);
  if (player < 0) return;
  await call(team, "RemovePlayerFromCustomTeam", [0, player, { handle: status }]);
  await showStatus();
  await showRosters();
});
$("new").addEventListener("click", async () => {
  await call(team, "Enter");
  await showCreated();
  await showRosters();
});
$("edit").addEventListener("click", async () => {
  const chosen = await selectedKey(created, 0);
  if (chosen < 0) return;
  await call(team, "Edit", [chosen]);
  await readTeam();
  await call(team, "GetTeamRosterStatus", [{ handle: status }]);
  await showStatus();
  await showRosters();
});
$("save").addEventListener("click", async () => {
  const error = await call(team, "Save");
  $("message").textContent = await word(SAVE_WORDS[error] ?? 4598);
  document.body.dataset.saved = String(error ?? -1);
  if (error === 0) {
    await call(team, "Enter");
    await showCreated();
    await showRosters();
  }
});
$("back").addEventListener("click", async () => {
  await call(team, "Exit");
  window.location.assign("main.html");
});
document.body.dataset.ready = "1";
eventLoop(showFarewell);
