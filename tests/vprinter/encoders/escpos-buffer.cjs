// The receipt made by escpos-buffer (see receipt.cjs). It has no function for linear barcodes,
// PDF417 or tables: its receipt holds the title, the right-aligned total, a QR code and the
// picture.
const r = require('./receipt.cjs');
const { Printer, InMemory, Image, Align, Style, Cut, Threshold } = r.load('escpos-buffer');

(async () => {
  const connection = new InMemory();
  const printer = await Printer.CONNECT('TM-T20', connection);
  await printer.writeln(r.TITLE, Style.Bold, Align.Center);
  await printer.writeln(r.TOTAL, 0, Align.Right);
  await printer.setAlignment(Align.Center);
  await printer.qrcode(r.QR, 6);
  await printer.feed(1);
  const rgba = Buffer.from(r.pictureRgba().buffer);
  await printer.draw(new Image({ data: rgba, width: r.PICTURE_WIDTH, height: r.PICTURE_HEIGHT }, new Threshold()));
  await printer.cutter(Cut.Full);
  r.write(connection.buffer());
})();
