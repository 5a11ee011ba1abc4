// Frames an ESC/POS byte file with npos, an ESC/POS parser of its own: one line a command,
// "ASCII FN OFFSET LENGTH". Exits 77 when npos is not installed (bench/peers, npm ci).
const fs = require('fs');
let npos;
try {
  npos = require('npos');
} catch (e) {
  process.exit(77);
}
npos.parser().parse(fs.readFileSync(process.argv[2])).then((ast) => {
  for (const n of ast.tree) console.log(`${n.ascii} ${n.fn} ${n.offset} ${n.length}`);
  if (ast.error) {
    console.error(String(ast.error));
    process.exit(1);
  }
});
