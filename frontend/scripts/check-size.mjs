// Fails when the built page (every file in dist/, fonts included) is larger
// than its budget: the launcher embeds the whole folder in its executable.
import { readdirSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";

export const SIZE_BUDGET_BYTES = Math.floor(1_201_945 / 2);

function* filesUnder(folder) {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) yield* filesUnder(path);
    else yield path;
  }
}

const dist = fileURLToPath(new URL("../dist", import.meta.url));
let total = 0;
const rows = [];
for (const file of filesUnder(dist)) {
  const size = statSync(file).size;
  total += size;
  rows.push([size, relative(dist, file)]);
}
if (rows.length === 0) {
  console.error("check:size: dist/ is empty; run the build first");
  process.exit(1);
}
rows.sort((a, b) => b[0] - a[0]);
for (const [size, name] of rows) console.log(`${String(size).padStart(9)}  ${name}`);
console.log(`${String(total).padStart(9)}  total (budget ${SIZE_BUDGET_BYTES})`);
if (total > SIZE_BUDGET_BYTES) {
  console.error(`check:size: ${total} bytes exceed the budget of ${SIZE_BUDGET_BYTES} bytes`);
  process.exit(1);
}
