// What every encoder's receipt holds, for the virtual printer's encoder test
// (tests/vprinter/EncoderReceiptTest.cpp, which checks the same texts and codes).
// Each encoder script writes the bytes of one receipt to the file named by its argument:
//   NODE_PATH=bench/peers/node_modules node tests/vprinter/encoders/SCRIPT.cjs OUT
// and exits 77 when its package is not installed (npm ci in bench/peers).
const fs = require('fs');

// 48 columns of font A on 576 dots.
const COLUMNS = 48;
const TITLE = 'ORDER-1024'; // centred
const ITEMS = [
  ['2', 'Coffee', '7.00'], // quantity, name, amount: a column line of 4, 32 and 12 characters
  ['1', 'Bagel', '12.75'],
];
const TOTAL = 'TOTAL 19.75'; // right-aligned
const QR = 'https://example.com/r/1024';
const EAN13 = '590123412345'; // the check digit 7 is the printer's
const CODE128 = 'ORDER-1024';
const PDF417 = 'PDF417 receipt 1024';

// A 64 x 32 picture: 8-dot squares and a diagonal, as RGBA.
const PICTURE_WIDTH = 64;
const PICTURE_HEIGHT = 32;
function pictureRgba() {
  const rgba = new Uint8ClampedArray(PICTURE_WIDTH * PICTURE_HEIGHT * 4);
  for (let y = 0; y < PICTURE_HEIGHT; y++) {
    for (let x = 0; x < PICTURE_WIDTH; x++) {
      const dark = ((x >> 3) + (y >> 3)) % 2 === 0 || x === 2 * y;
      const i = (y * PICTURE_WIDTH + x) * 4;
      rgba[i] = rgba[i + 1] = rgba[i + 2] = dark ? 0 : 255;
      rgba[i + 3] = 255;
    }
  }
  return rgba;
}

// The encoder's package, or exit 77 when it is not installed.
function load(name) {
  try {
    return require(name);
  } catch (e) {
    console.error(`${name} is not installed (npm ci in bench/peers)`);
    process.exit(77);
  }
}

function write(bytes) {
  fs.writeFileSync(process.argv[2], bytes);
}

module.exports = {
  COLUMNS, TITLE, ITEMS, TOTAL, QR, EAN13, CODE128, PDF417,
  PICTURE_WIDTH, PICTURE_HEIGHT, pictureRgba, load, write,
};
