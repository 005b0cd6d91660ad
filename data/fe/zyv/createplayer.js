// The create-player page: the created players in a grid (New, Edit, Clone,
// Delete), the edited player's bio, body, equipment, style and ratings, each
// put at once through the create-player object, and his 3D preview beside
// them: the game draws it off screen at the preview area's size and the page
// fetches the last frame whenever the game says a frame is ready.
import { CONTROL, call, drawGrid, eventLoop, eventTable, fillSelect, get, labelPage, listPairs, newObject, put,
  request, showFarewell, word } from "./gelvaro.js";

const $ = (id) => document.getElementById(id);
const PREVIEW = { width: 320, height: 400 };
// Choice properties with the list each one's choices come from.
const CHOICES = [
  ["position", "GetPositionList"], ["team", "GetTeamList"], ["JerseyNumber", "GetJerseyNumberList"],
  ["Handedness", "GetHandednessList"], ["Country", "GetCountryList"], ["DOBYear", "GetDOBYearList"],
  ["HeadType", "GetHeadTypeList"], ["Experience", "GetExperienceList"], ["ShotPreference", "GetShotPreferenceList"],
  ["PBPIndex", "GetNickNameList"],
];
const TEXTS = ["FirstName", "LastName", "Birthplace"];
const NUMBERS = ["Height", "Weight"];
const SKATER_RATINGS = ["Speed", "Strength", "Endurance", "Control", "Passing", "Agility", "ShotPower", "ShotAccuracy",
  "DekingAbility", "Faceoffs", "Checking", "Toughness", "Acceleration", "Balance", "Aggression", "HeroRating",
  "SkaterPotential"];
const GOALIE_RATINGS = ["GoalieSpeed", "GloveLow", "GloveHigh", "StickLow", "StickHigh", "FiveHole", "GoaliePotential",
  "GoalieAgility", "Consistency", "GoalieEndurance", "Breakaway", "ReboundControl"];

let player = 0;
let grid = 0;
let frames = 0;
let fetching = false;
let frameWaiting = false;
const spaced = (name) => name.replace(/([a-z])([A-Z])/g, "$1 $2");
const goalie = () => $("position").value === "4";

// The last preview frame, one fetch at a time; a frame ready meanwhile is fetched after it.
function showFrame() {
  if (fetching) {
    frameWaiting = true;
    return;
  }
  fetching = true;
  frames += 1;
  $("preview").src = `/frame/preview.png?frame=${frames}`;
}
$("preview").addEventListener("load", () => {
  fetching = false;
  document.body.dataset.frames = String(frames);
  if (frameWaiting) {
    frameWaiting = false;
    showFrame();
  }
});
$("preview").addEventListener("error", () => { fetching = false; });

function ratingInputs() {
  const names = goalie() ? GOALIE_RATINGS : SKATER_RATINGS;
  $("ratings").replaceChildren(...names.map((name) => {
    const label = document.createElement("label");
    const caption = document.createElement("span");
    caption.textContent = spaced(name);
    const input = document.createElement("input");
    input.type = "number";
    input.min = "50";
    input.max = "99";
    input.id = name;
    input.addEventListener("change", () => put(player, name, Number(input.value)));
    label.append(caption, input);
    return label;
  }));
}

async function fillDays() {
  const day = $("DOBDay").value;
  fillSelect($("DOBDay"), listPairs(await call(player, "GetDOBDayList", [Number($("DOBYear").value), Number($("DOBMonth").value)])),
    day || undefined);
}

async function fillStyles() {
  fillSelect($("PlayStyle"), listPairs(await call(player, "GetPlayStyleList", [goalie() ? 1 : 0])));
  fillSelect($("view"), listPairs(await call(player, "GetCreatePlayerViewList", [Number($("position").value)])));
}

// Every field read again from the object (after each change it reports).
async function readPlayer() {
  for (const name of TEXTS) $(name).value = (await get(player, name)) ?? "";
  for (const [name] of CHOICES) $(name).value = String(await get(player, name));
  for (const name of NUMBERS) $(name).value = String(await get(player, name));
  $("DOBMonth").value = String(await get(player, "DOBMonth"));
  await fillDays();
  $("DOBDay").value = String(await get(player, "DOBDay"));
  for (const type of [0, 2, 4]) $(`equipment-${type}`).value = String(await get(player, "Equipment", [type]));
  $("Visor").value = String(await get(player, "Visor"));
  $("MaskType").value = String(await get(player, "MaskType"));
  $("PlayStyle").value = String(await get(player, "PlayStyle", [goalie() ? 1 : 0]));
  for (const input of $("ratings").querySelectorAll("input")) input.value = String(await get(player, input.id));
  $("height-text").textContent = (await call(player, "GetHeightString")) ?? "";
  $("weight-text").textContent = (await call(player, "GetWeightString")) ?? "";
  $("Overall").textContent = String(await get(player, "Overall"));
  $("Salary").textContent = (await get(player, "Salary")) ?? "";
  document.body.dataset.changes = String(Number(document.body.dataset.changes ?? 0) + 1);
}

async function showCreated() {
  await call(player, "FillCreatedPlayersGrid", [{ handle: grid }]);
  await drawGrid($("created"), grid);
  document.body.dataset.created = String((await request({ op: "readGrid", handle: grid })).result.rows.length);
}

async function selectedPlayer() {
  const shown = (await request({ op: "readGrid", handle: grid })).result;
  const row = shown.selection[0];
  return row >= 0 && shown.rows[row] ? Number(shown.rows[row][0].value) : -1;
}

const table = await eventTable({ PlayerInformationChanged: () => readPlayer(), RenderedPlayerReady: showFrame });
await call(CONTROL, "RemoveGlobalEventTable");
await call(CONTROL, "SetGlobalEventTable", [{ handle: table }]);
await labelPage();
const server = (await get(CONTROL, "LeagueServerInterface")).handle;
await call(server, "LoadLeagueInternal", [0, ""]);
const league = (await get(server, "LeagueDispatch")).handle;
const manager = (await get(league, "ManagerInterface")).handle;
player = (await get(manager, "CreatePlayerInterface")).handle;
await call(player, "Enter");
grid = (await request({ op: "newGrid" })).result.handle;
await call(player, "InitCreatedPlayersGrid", [{ handle: grid }]);
await showCreated();
for (const [name, list] of CHOICES) fillSelect($(name), listPairs(await call(player, list)));
// The month list numbers January 1; the month property counts it 0.
fillSelect($("DOBMonth"), listPairs(await call(player, "GetDOBMonthList")).map(([key, label]) => [Number(key) - 1, label]));
for (const type of [0, 2, 4]) fillSelect($(`equipment-${type}`), listPairs(await call(player, "GetEquipmentList", [type])));
fillSelect($("MaskType"), listPairs(await call(player, "GetGoalieEquipmentList", [0])));
await fillStyles();
ratingInputs();
await readPlayer();

for (const name of TEXTS) $(name).addEventListener("change", () => put(player, name, $(name).value));
for (const name of NUMBERS) $(name).addEventListener("change", () => put(player, name, Number($(name).value)));
for (const [name] of CHOICES) {
  $(name).addEventListener("change", async () => {
    await put(player, name, Number($(name).value));
    if (name === "team") await readPlayer();  // the team put fires no event
    if (name === "position") {
      await fillStyles();
      ratingInputs();
      await readPlayer();
    }
  });
}
for (const name of ["DOBMonth", "DOBDay"]) $(name).addEventListener("change", () => put(player, name, Number($(name).value)));
$("DOBYear").addEventListener("change", fillDays);
$("DOBMonth").addEventListener("change", fillDays);
for (const type of [0, 2, 4]) {
  $(`equipment-${type}`).addEventListener("change", () => put(player, "Equipment", Number($(`equipment-${type}`).value), [type]));
}
$("Visor").addEventListener("change", () => put(player, "Visor", Number($("Visor").value)));
$("MaskType").addEventListener("change", () => put(player, "MaskType", Number($("MaskType").value)));
$("PlayStyle").addEventListener("change", () => put(player, "PlayStyle", Number($("PlayStyle").value), [goalie() ? 1 : 0]));
// A view is the placement an equipment type selects; the types the player
// wears are put again with what he wears.
$("view").addEventListener("change", () => {
  const type = Number($("view").value);
  const worn = $(`equipment-${type}`);
  return put(player, "Equipment", worn ? Number(worn.value) : 0, [type]);
});
for (const button of document.querySelectorAll("[data-tab]")) {
  button.addEventListener("click", () => {
    for (const tab of document.querySelectorAll(".tab")) tab.classList.toggle("hidden", tab.id !== `tab-${button.dataset.tab}`);
  });
}
$("new").addEventListener("click", async () => {
  await showCreated();
  await call(player, "UpdateModel");
});
$("edit").addEventListener("click", async () => {
  const chosen = await selectedPlayer();
  if (chosen >= 0) await call(player, "Edit", [chosen]);
});
$("clone").addEventListener("click", () => call(player, "Clone", [-1]));
$("delete").addEventListener("click", async () => {
  const chosen = await selectedPlayer();
  if (chosen < 0) return;
  const error = await call(player, "Delete", [chosen]);
  $("message").textContent = error ? await word(4565) : "";
  await showCreated();
});
$("save").addEventListener("click", async () => {
  const error = await call(player, "Save");
  $("message").textContent = await word(error === 2 ? 4563 : error === 1 ? 4564 : 4562);
  document.body.dataset.saved = String(error ?? 0);
  if (!error) await showCreated();
});
$("back").addEventListener("click", async () => {
  await call(player, "Exit");
  window.location.assign("main.html");
});
const area = await newObject(PREVIEW);
await call(player, "InitHWND", [{ handle: area }]);
document.body.dataset.ready = "1";
eventLoop(showFarewell);
