// The same jobs as imaging_bench done with the widely used JavaScript ESC/POS encoders, black boxes
// driven through their documented calls: decode alone (pngjs, jpeg-js) and file -> printer image
// bytes at 576 dots.
//   receipt-printer-encoder: decoded RGBA in, its own scaling and threshold, GS v 0 (raster) and
//     ESC * (column) bytes out;
//   node-thermal-printer: PNG file bytes in (it reads nothing else), GS v 0 bytes out.
//
// usage: node js_peer.mjs DIR   (DIR as made by imaging_bench --keep-pictures DIR; packages from
// package.json installed beside this file)
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createRequire } from 'node:module';

import ReceiptPrinterEncoder from '@point-of-sale/receipt-printer-encoder';
import ImageData from '@canvas/image-data';

const require = createRequire(import.meta.url);
const { PNG } = require('pngjs');
const jpeg = require('jpeg-js');
const { printer: ThermalPrinter, types: PrinterTypes } = require('node-thermal-printer');

const MAX_WIDTH = 576;
const PICTURES = ['photo_576x2000.png', 'lineart_576x2000.png', 'photo_1200x1600.jpg'];

function decode(path) {
  const bytes = readFileSync(path);
  const img = path.endsWith('.png') ? PNG.sync.read(bytes) : jpeg.decode(bytes, { useTArray: true, formatAsRGBA: true });
  return { width: img.width, height: img.height, data: img.data };
}

// The encoder wants sides that are multiples of 8; the picture keeps its proportions.
function encoderBytes(path, mode) {
  const img = decode(path);
  const width = Math.min(MAX_WIDTH, img.width);
  const height = Math.max(8, Math.floor((img.height * width) / img.width / 8) * 8);
  const data = new ImageData(new Uint8ClampedArray(img.data.buffer, img.data.byteOffset, img.data.length), img.width, img.height);
  const encoder = new ReceiptPrinterEncoder({ language: 'esc-pos', imageMode: mode, columns: 48, errors: 'relaxed' });
  return encoder.image(data, width, height, 'threshold', 128).encode();
}

async function thermalPrinterBytes(path) {
  const printer = new ThermalPrinter({ type: PrinterTypes.EPSON, interface: 'tcp://127.0.0.1:9' }); // never opened
  await printer.printImageBuffer(readFileSync(path));
  return printer.getBuffer();
}

// Processor time a run, in ms, comparable with the CPU column of imaging_bench.
async function measure(job) {
  const cpu = () => { const u = process.cpuUsage(); return (u.user + u.system) / 1000; };
  const first = await job();
  if (!first || first.length === 0) throw new Error('no bytes');
  let runs = 0;
  const start = cpu();
  while (cpu() - start < 1000) {
    await job();
    runs++;
  }
  return (cpu() - start) / runs;
}

async function report(label, job) {
  try {
    console.log(`${label.padEnd(60)} ${(await measure(job)).toFixed(2).padStart(8)} ms`);
  } catch (e) {
    console.log(`${label.padEnd(60)}      n/a (${e.message.split('\n')[0]})`);
  }
}

const folder = process.argv[2];
for (const name of PICTURES) {
  const path = join(folder, name);
  await report(`js decode_only/${name}`, () => decode(path).data);
  await report(`receipt-printer-encoder file_to_gs_v_0/${name}`, () => encoderBytes(path, 'raster'));
  await report(`receipt-printer-encoder file_to_esc_star/${name}`, () => encoderBytes(path, 'column'));
  if (name.endsWith('.png'))
    await report(`node-thermal-printer file_to_gs_v_0/${name}`, () => thermalPrinterBytes(path));
  else
    console.log(`${`node-thermal-printer file_to_gs_v_0/${name}`.padEnd(60)}      n/a (reads PNG only)`);
}
