// Prints the npm packages whose code ends up in the built page, one "NAME LICENCE" a line, sorted:
// the packages that the application carries and its copyright file must name. Builds the page in
// memory with the project's own configuration, so it sees exactly what the bundler keeps.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";

const web = join(dirname(fileURLToPath(import.meta.url)), "..");
const names = new Set();
const collect = {
  name: "bundled-packages",
  generateBundle(_options, bundle) {
    for (const output of Object.values(bundle)) {
      if (output.type !== "chunk") continue;
      for (const [id, module] of Object.entries(output.modules)) {
        // A module that tree-shaking emptied carries nothing into the page.
        if (module.renderedLength === 0) continue;
        const match = /[\\/]node_modules[\\/]((?:@[^\\/]+[\\/])?[^\\/]+)/.exec(id);
        if (match) names.add(match[1].replace("\\", "/"));
      }
    }
  },
};
await build({ root: web, logLevel: "silent", build: { write: false }, plugins: [collect] });
for (const name of [...names].sort()) {
  const manifest = JSON.parse(readFileSync(join(web, "node_modules", name, "package.json"), "utf8"));
  console.log(`${name} ${manifest.license}`);
}
