// The receipt made by node-thermal-printer (see receipt.cjs).
const r = require('./receipt.cjs');
const { printer: ThermalPrinter, types } = r.load('node-thermal-printer');
const { PNG } = r.load('pngjs');

(async () => {
  // The interface is never opened: the bytes are taken from the buffer.
  const printer = new ThermalPrinter({ type: types.EPSON, interface: 'tcp://127.0.0.1:9', width: r.COLUMNS });
  printer.alignCenter();
  printer.bold(true);
  printer.println(r.TITLE);
  printer.bold(false);
  printer.alignLeft();
  for (const [quantity, name, amount] of r.ITEMS)
    printer.tableCustom([
      { text: quantity, align: 'LEFT', cols: 4 },
      { text: name, align: 'LEFT', cols: 32 },
      { text: amount, align: 'RIGHT', cols: 12 },
    ]);
  printer.alignRight();
  printer.println(r.TOTAL);
  printer.alignCenter();
  printer.printQR(r.QR, { cellSize: 6, correction: 'M', model: 2 });
  printer.printBarcode(r.EAN13, 67); // GS k EAN-13
  printer.newLine();
  printer.code128(r.CODE128, { height: 60, text: 2 });
  printer.newLine();
  printer.pdf417(r.PDF417);
  printer.newLine();
  const png = new PNG({ width: r.PICTURE_WIDTH, height: r.PICTURE_HEIGHT });
  png.data.set(r.pictureRgba());
  await printer.printImageBuffer(PNG.sync.write(png));
  printer.cut();
  r.write(printer.getBuffer());
})();
