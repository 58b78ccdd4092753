#!/usr/bin/env bash
# Renders the PNG sizes of the desktop icons (the editor's and a rule-set file's) from their SVG
# drawings. Run by hand after changing a drawing; the pictures it writes are kept in the repository.
# Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
icons="$(cd "$(dirname "$0")/../desktop/icons" && pwd)"
for size in 16 22 24 32 48 64 128 256; do
  for pair in apps:yart-editor mimetypes:application-x-yart-rules; do
    context=${pair%%:*}
    name=${pair#*:}
    out="$icons/hicolor/${size}x${size}/$context"
    mkdir -p "$out"
    rsvg-convert -w "$size" -h "$size" "$icons/$name.svg" -o "$out/$name.png"
  done
done
