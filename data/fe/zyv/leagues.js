// The leagues page: the saved leagues of a league kind in the league server's
// grid (name, created, changed; a header click sorts, the dates by their
// keys), under the kind's label; a row selects a league, which Load and
// Delete hand to the league server. Load shows the league type the server
// then holds and whether it hands out a league object.
import { CONTROL, call, drawGrid, eventLoop, fillSelect, get, labelPage, request, showFarewell } from "./gelvaro.js";

const $ = (id) => document.getElementById(id);

// The page types whose saved leagues have a grid label.
const PAGE_TYPES = [3, 4, 5];
// The created and changed columns sort by their hidden date keys.
const DATE_COLUMNS = [1, 2];

const server = (await get(CONTROL, "LeagueServerInterface")).handle;
const grid = (await request({ op: "newGrid" })).result.handle;
const pageType = () => Number($("league-type").value);

async function selectedLeague() {
  return (await call(server, "GetLocalSelectedLeagueID")) ?? "";
}

async function showSelected() {
  const league = await selectedLeague();
  $("selected").textContent = league;
  $("load").disabled = league === "";
  $("delete").disabled = league === "";
  document.body.dataset.selected = league;
}

const draw = () => drawGrid($("leagues"), grid, { byKey: DATE_COLUMNS, onChange: showSelected });

async function showLeagues() {
  $("grid-label").textContent = (await call(server, "GetLeagueGridLabel", [pageType(), 0])) ?? "";
  await call(server, "InitLocalLeagueGrid", [{ handle: grid }, pageType()]);
  await draw();
  await showSelected();
}

await labelPage();
const labels = [];
for (const type of PAGE_TYPES) labels.push([type, await call(server, "GetLeagueGridLabel", [type, 0])]);
fillSelect($("league-type"), labels, PAGE_TYPES[0]);
await showLeagues();

$("league-type").addEventListener("change", showLeagues);
$("load").addEventListener("click", async () => {
  await call(server, "LoadLeagueInternal", [pageType(), await selectedLeague()]);
  const type = await get(server, "leagueType");
  const league = await get(server, "LeagueDispatch");
  $("loaded").textContent = `${type}${league ? "" : " -"}`;
  document.body.dataset.loadedType = String(type);
  document.body.dataset.loadedLeague = league ? "1" : "0";
});
$("delete").addEventListener("click", async () => {
  await call(server, "DeleteLeagueInternal", [pageType(), await selectedLeague()]);
  await draw();
  await showSelected();
  document.body.dataset.deleted = String(Number(document.body.dataset.deleted ?? 0) + 1);
});
$("back").addEventListener("click", async () => {
  await call(server, "ShutdownLocalLeagueGrid");
  window.location.assign("main.html");
});
document.body.dataset.ready = "1";
eventLoop(showFarewell);
