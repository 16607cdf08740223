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
  // Events that reach a listener before the answer to its registration has given it a handler
  // (the shell hands kept theme links to a new listener at once), delivered once it has one.
  const early = new Map();
  let registering = 0;

  const invoke = (cmd, args = {}) =>
    post(stringify({ cmd: String(cmd), args })).then((answer) => {
      const value = parse(answer.slice(1));
      if (answer[0] === "1") return value;
      throw value;
    });

  const listen = (event, handler) => {
    registering += 1;
    return invoke("shell|listen", { event }).then(
      (id) => {
        registering -= 1;
        handlers.set(id, handler);
        const waiting = early.get(id) ?? [];
        early.delete(id);
        for (const payload of waiting) handler(payload);
        return id;
      },
      (error) => {
        registering -= 1;
        throw error;
      },
    );
  };

  const unlisten = (event, id) =>
    invoke("shell|unlisten", { event, id }).then(() => {
      handlers.delete(id);
    });

  const dispatch = (id, payload) => {
    const handler = handlers.get(id);
    if (handler) {
      handler(payload);
    } else if (registering > 0) {
      early.set(id, [...(early.get(id) ?? []), payload]);
    }
  };

  const hidden = (value) => ({ value, writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, "__KESTRO_SHELL__", hidden(Object.freeze({ invoke, listen, unlisten })));
  Object.defineProperty(window, "__KESTRO_SHELL_DISPATCH__", hidden(dispatch));
})();
