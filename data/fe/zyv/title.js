// The title: reports that it is complete on a click or after a few seconds,
// then the tab goes on to the main menu.
import { CONTROL, call, eventLoop, labelPage, showFarewell } from "./gelvaro.js";

let done = false;
async function complete() {
  if (done) return;
  done = true;
  await call(CONTROL, "TitleComplete");
  window.location.assign("main.html");
}

await labelPage();
document.getElementById("start").addEventListener("click", complete);
setTimeout(complete, 4000);
eventLoop(showFarewell);
