// The main menu: installs the global event table, reports that it is loaded,
// and offers the entries whose pages exist (the others stay disabled).
import { CONTROL, call, eventLoop, eventTable, labelPage, showFarewell } from "./gelvaro.js";

let frontEndLoaded = 0;
const table = await eventTable({
  FrontEndLoaded: () => {
    frontEndLoaded += 1;
    document.body.dataset.frontEndLoaded = String(frontEndLoaded);
  },
});
// The game keeps the first global table it is given: the table of the main
// page shown before this one goes first.
await call(CONTROL, "RemoveGlobalEventTable");
await call(CONTROL, "SetGlobalEventTable", [{ handle: table }]);
await labelPage();
document.getElementById("exhibition").disabled = false;
document.getElementById("exhibition").addEventListener("click", () => window.location.assign("exhibition.html"));
document.getElementById("leagues").disabled = false;
document.getElementById("leagues").addEventListener("click", () => window.location.assign("leagues.html"));
document.getElementById("settings").disabled = false;
document.getElementById("settings").addEventListener("click", () => window.location.assign("settings.html"));
document.getElementById("teams").disabled = false;
document.getElementById("teams").addEventListener("click", () => window.location.assign("team.html"));
document.getElementById("create-player").disabled = false;
document.getElementById("create-player").addEventListener("click", () => window.location.assign("createplayer.html"));
document.getElementById("credits").addEventListener("click", () => window.location.assign("credits.html"));
document.getElementById("quit").addEventListener("click", () => call(CONTROL, "Quit"));
eventLoop(showFarewell);
await call(CONTROL, "MainLoaded");
document.body.dataset.ready = "1";
