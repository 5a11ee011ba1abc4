#!/usr/bin/env bash
# Writes the decoder test pictures into OUTDIR: every format and variant the decoders read, each
# made by ImageMagick (or by craft_pictures.py for variants it does not write), and beside each
# NAME.EXT the dots ImageMagick itself decodes from it: NAME.rgba (16-bit RGBA) and NAME.size.
set -euo pipefail
out=$1
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out" && mkdir -p "$out" && cd "$out"

# A colourful source with odd sides (row padding) and one with graded transparency.
convert -size 37x29 -seed 3 plasma:fractal -depth 8 src.png
convert src.png \( -size 29x37 gradient:white-black -rotate 90 \) -alpha off -compose CopyOpacity -composite srca.png
# Sixteen-bit sources: a smooth two-dimensional ramp in every channel.
convert -size 37x29 -depth 16 gradient:'#102030-#f0e0d0' \( -size 29x37 gradient:'#ffff00-#0000ff' -rotate 90 \) \
  -compose Multiply -composite src16.png

make() { # make NAME.EXT SOURCE [convert options...] FORMAT:
  local name=$1 src=$2; shift 2
  local fmt=${*: -1}; local opts=("${@:1:$#-1}")
  convert "$src" "${opts[@]}" "$fmt$name"
}

make bmp24.bmp src.png -type TrueColor BMP3:
make bmp8.bmp src.png -colors 200 -type Palette -compress None BMP3:
make bmp4.bmp src.png -colors 16 -type Palette BMP3:
make bmp1.bmp src.png -monochrome BMP3:
make bmp_rle8.bmp src.png -colors 200 -type Palette -compress RLE BMP3:
make bmp_565.bmp src.png -define bmp:subtype=RGB565 BMP:
make bmp_1555.bmp srca.png -define bmp:subtype=ARGB1555 BMP:
make bmp32a.bmp srca.png BMP:
make bmp_os2.bmp src.png -colors 16 -type Palette BMP2:
make ico_bmp.ico src.png -define icon:auto-resize=32,48,16 ICO:
make ico_alpha.ico srca.png -define icon:auto-resize=16,32 ICO:
make ico_png.ico src.png -define icon:auto-resize=256,32 ICO:
make tga24.tga src.png -type TrueColor TGA:
make tga32.tga srca.png TGA:
make tga_gray.tga src.png -type Grayscale TGA:
make tga_map.tga src.png -colors 200 -type Palette TGA:
make tga_rle24.tga src.png -type TrueColor -compress RLE TGA:
make tga_rle32.tga srca.png -compress RLE TGA:
make tga_rle_map.tga src.png -colors 200 -type Palette -compress RLE TGA:
make tga_rle_gray.tga src.png -type Grayscale -compress RLE TGA:
make pcx1.pcx src.png -monochrome PCX:
make pcx8.pcx src.png -colors 200 -type Palette PCX:
make pcx24.pcx src.png -type TrueColor PCX:
make wbmp.wbmp src.png -monochrome WBMP:
make gif.gif src.png GIF:
make gif_interlaced.gif src.png -interlace GIF GIF:
make gif_transparent.gif srca.png GIF:
make jpeg.jpg src.png -quality 90 JPEG:
make jpeg_progressive.jpg src.png -quality 90 -interlace JPEG JPEG:
make jpeg_gray.jpg src.png -colorspace Gray JPEG:
make jpeg_cmyk.jpg src.png -colorspace CMYK JPEG:
make png_rgb.png src.png PNG24:
make png_rgba.png srca.png PNG32:
make png_rgb16.png src16.png PNG48:
make png_rgba16.png src16.png \( srca.png -alpha extract \) -alpha off -compose CopyOpacity -composite PNG64:
make png_palette.png src.png -colors 200 PNG8:
make png_palette_trns.png srca.png PNG8:
make png_palette4.png src.png -colors 16 -define png:bit-depth=4 PNG8:
for depth in 1 2 4 8 16; do
  make png_gray$depth.png src16.png -colorspace Gray -depth $depth -define png:bit-depth=$depth -define png:color-type=0 PNG:
done
make png_gray_alpha.png srca.png -colorspace Gray -define png:color-type=4 PNG:
make png_interlaced.png srca.png -interlace PNG PNG32:
make tiff_none.tif src.png -compress None TIFF:
make tiff_lzw.tif src.png -compress LZW TIFF:
make tiff_gray.tif src.png -colorspace Gray -compress Zip TIFF:
make tiff_palette.tif src.png -colors 200 -type Palette TIFF:
make tiff_tiled.tif src.png -define tiff:tile-geometry=16x16 TIFF:
make tiff_alpha.tif srca.png TIFF:
make tiff_assoc.tif srca.png -define tiff:alpha=associated TIFF:
make jp2.jp2 src.png -quality 100 JP2:
make j2k.j2k src.png -quality 100 J2K:
make mng.mng src.png MNG:

python3 "$here/craft_pictures.py" src.png

# ImageMagick's own reading of each file at 16 bits a channel, most significant byte first (the
# test rounds it to 8 bits itself); for icons the largest picture, for GIF the first. ImageMagick
# reads TGA rows in file order and only notes the orientation, so TGA references are oriented.
for f in *.*; do
  case $f in *.rgba|*.size|src*.png) continue ;; esac
  name=${f%.*}
  frame=0
  if [[ $f == *.ico ]]; then
    frame=$(identify -format '%[fx:w*h] %p\n' "$f" | sort -n | tail -1 | cut -d' ' -f2)
  fi
  orient=()
  if [[ $f == *.tga ]]; then orient=(-auto-orient); fi
  convert "$f[$frame]" "${orient[@]}" -depth 16 -endian MSB "rgba:$name.rgba"
  identify -format '%w %h' "$f[$frame]" > "$name.size"
done
