// Puts the package together beside the two linked modules: the ES module entry as written,
// the CommonJS entry made from it, the types for both, the manifest, readme and licence.
//   node assemble.mjs SOURCE_DIR PACKAGE_DIR LICENSE
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [source, target, licence] = process.argv.slice(2);
const dist = join(target, 'dist');
mkdirSync(dist, { recursive: true });

const esm = readFileSync(join(source, 'lib/pendra.mjs'), 'utf8');
const cjs = esm
  .replace("import createPendraCore from './pendra-core.mjs';", "const createPendraCore = require('./pendra-core-cjs.cjs');")
  .replace(/^export default api;$/m, '// require(\'pendra\').default is the same object, as the types say.\napi.default = api;\nmodule.exports = api;')
  .replace(/^export (const|class|function) /gm, '$1 ');
if (/^(import|export) /m.test(cjs)) throw new Error('assemble: pendra.mjs has an import or export the CommonJS entry cannot take');

writeFileSync(join(dist, 'pendra.mjs'), esm);
writeFileSync(join(dist, 'pendra.cjs'), `'use strict';\n${cjs}`);
copyFileSync(join(source, 'lib/pendra.d.ts'), join(dist, 'pendra.d.ts'));
copyFileSync(join(source, 'lib/pendra.d.ts'), join(dist, 'pendra.d.cts'));
copyFileSync(join(source, 'package/package.json'), join(target, 'package.json'));
copyFileSync(join(source, 'package/README.md'), join(target, 'README.md'));
copyFileSync(licence, join(target, 'LICENSE'));
