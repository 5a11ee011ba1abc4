// The receipt made by @point-of-sale/receipt-printer-encoder (see receipt.cjs).
const r = require('./receipt.cjs');
const module_ = r.load('@point-of-sale/receipt-printer-encoder');
const ReceiptPrinterEncoder = module_.default || module_;
const ImageData = r.load('@canvas/image-data');

const encoder = new ReceiptPrinterEncoder({ language: 'esc-pos', columns: r.COLUMNS });
encoder
  .initialize()
  .align('center')
  .bold(true)
  .line(r.TITLE)
  .bold(false)
  .align('left')
  .table(
    [
      { width: 4, align: 'left' },
      { width: 32, align: 'left' },
      { width: 12, align: 'right' },
    ],
    r.ITEMS
  )
  .align('right')
  .line(r.TOTAL)
  .align('center')
  .qrcode(r.QR, { model: 2, size: 6, errorlevel: 'm' })
  .barcode(r.EAN13, 'ean13', { height: 60, text: true })
  .barcode(r.CODE128, 'code128', { height: 60, text: true })
  .pdf417(r.PDF417)
  .image(new ImageData(r.pictureRgba(), r.PICTURE_WIDTH, r.PICTURE_HEIGHT), r.PICTURE_WIDTH, r.PICTURE_HEIGHT, 'threshold')
  .cut();
r.write(encoder.encode());
