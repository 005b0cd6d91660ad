// The main menu: installs the global event table, reports that it is loaded,
// and offers the entries whose pages exist (the others stay disabled); shows
// the song now playing and steps through the music or imports the user's own.
import { CONTROL, audioObject, call, eventLoop, eventTable, labelPage, menuSounds, showFarewell } from "./gelvaro.js";

const audio = await audioObject();
async function showSong() {
  const artist = (await call(audio, "GetSongArtist")) ?? "";
  const title = (await call(audio, "GetSongTitle")) ?? "";
  const album = (await call(audio, "GetSongAlbum")) ?? "";
  const text = [artist, title].filter(Boolean).join(" - ");
  // Gone once the game's farewell has replaced the page.
  const shown = document.getElementById("now-playing");
  if (shown) shown.textContent = album ? `${text} (${album})` : text;
}

let frontEndLoaded = 0;
const table = await eventTable({
  FrontEndLoaded: () => {
    frontEndLoaded += 1;
    document.body.dataset.frontEndLoaded = String(frontEndLoaded);
  },
  SongInfoChanged: () => {
    showSong();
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
document.getElementById("create-team").disabled = false;
document.getElementById("create-team").addEventListener("click", () => window.location.assign("createteam.html"));
document.getElementById("controllers").disabled = false;
document.getElementById("controllers").addEventListener("click", () => window.location.assign("controllers.html"));
document.getElementById("music-prev").addEventListener("click", () => call(audio, "MusicPrev"));
document.getElementById("music-next").addEventListener("click", () => call(audio, "MusicNext"));
document.getElementById("music-import").addEventListener("click", () => call(audio, "MusicImport"));
document.getElementById("credits").addEventListener("click", () => window.location.assign("credits.html"));
document.getElementById("quit").addEventListener("click", () => call(CONTROL, "Quit"));
eventLoop(showFarewell);
await menuSounds();
await call(CONTROL, "MainLoaded");
await showSong();
document.body.dataset.ready = "1";
