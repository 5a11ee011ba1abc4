// The receipt made by receiptline from its receipt markdown (see receipt.cjs). It places text with
// ESC $ and ESC \, draws the table rules from the code table's line characters, and has no PDF417.
const r = require('./receipt.cjs');
const receiptline = r.load('receiptline');
const { PNG } = r.load('pngjs');

const png = new PNG({ width: r.PICTURE_WIDTH, height: r.PICTURE_HEIGHT });
png.data.set(r.pictureRgba());
const picture = PNG.sync.write(png).toString('base64');

// A line alone is centred; in a column, text against the left bar is left-aligned, against the
// right bar right-aligned.
const doc = [
  r.TITLE,
  '{width:4,32,12; border:none}',
  ...r.ITEMS.map(([quantity, name, amount]) => `|${quantity} |${name} | ${amount}|`),
  '{width:*}',
  ` ${r.TOTAL}|`,
  '{width:4,*,12; border:line}',
  '-',
  ...r.ITEMS.map(([quantity, name, amount]) => `|${quantity} |${name} | ${amount}|`),
  '-',
  '{width:*; border:space}',
  `{code:${r.QR}; option:qrcode,6,m}`,
  `{code:${r.EAN13}; option:ean,3,60,hri}`,
  `{code:${r.CODE128}; option:code128,3,60,hri}`,
  `{image:${picture}}`,
].join('\n');
const bytes = receiptline.transform(doc, { cpl: r.COLUMNS, encoding: 'cp437', command: 'escpos', cutting: true, gradient: false });
r.write(Buffer.from(bytes, 'binary'));
