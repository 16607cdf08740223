// The page's script bridge, injected at document start of every load of the application's own page.
// Answers travel as text: "1" or "0" (resolved or rejected) followed by the JSON value.
(() => {
  "use strict";
  const channel = window.webkit?.messageHandlers?.kestro;
  if (!channel || Object.prototype.hasOwnProperty.call(window, "__KESTRO_SHELL__")) return;
  // Kept from the start so that a page script cannot redirect calls by replacing these.
  const post = channel.postMessage.bind(channel);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const handlers = new Map();

  const invoke = (cmd, args = {}) =>
    post(stringify({ cmd: String(cmd), args })).then((answer) => {
      const value = parse(answer.slice(1));
      if (answer[0] === "1") return value;
      throw value;
    });

  const listen = (event, handler) =>
    invoke("shell|listen", { event }).then((id) => {
      handlers.set(id, handler);
      return id;
    });

  const unlisten = (event, id) =>
    invoke("shell|unlisten", { event, id }).then(() => {
      handlers.delete(id);
    });

  const dispatch = (id, payload) => {
    const handler = handlers.get(id);
    if (handler) handler(payload);
  };

  const hidden = (value) => ({ value, writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, "__KESTRO_SHELL__", hidden(Object.freeze({ invoke, listen, unlisten })));
  Object.defineProperty(window, "__KESTRO_SHELL_DISPATCH__", hidden(dispatch));
})();
