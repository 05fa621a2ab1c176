// Tells the program once the page has been painted: two animation frames
// after the document is ready, through the launcher's bridge when there is
// one, else through the bare window's message handler.
function painted() {
  if (window.lk) window.lk.invoke("painted", {});
  else window.webkit.messageHandlers.painted.postMessage("painted");
}
requestAnimationFrame(() => requestAnimationFrame(painted));
