#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a part of the tool (a folder of unslant/) includes or links what it may not: a header
# of a part that is not below it in the table here, or a library's header (libvips, libtiff, ...)
# that is not one of its own. The compiler keeps most of these rules, as a part sees only the
# include folders of the parts it links; but every part sees the headers in /usr/include (libtiff,
# libjpeg, zlib, libwebp), and a link in a part's CMakeLists.txt can be added by mistake: this
# script checks both against the one table.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../unslant"

# The parts, lowest first; each may use only parts before it in this order.
order=(platform png kernels skew cli detect route tiff onebit vips read write pipeline pdf pdfroute main)
# What each part may include and link: parts, then libraries ("system": the system's own headers).
declare -A uses=(
  [platform]="system"
  [png]="zlib"
  [kernels]=""
  [skew]="kernels"
  [cli]="skew"
  [detect]="cli kernels skew"
  [route]="detect cli kernels platform skew"
  [tiff]="cli kernels platform libtiff"
  [onebit]="route tiff detect cli kernels platform skew"
  [vips]="cli kernels platform libvips glib gmodule"
  [read]="vips tiff detect cli kernels platform skew libvips libwebp"
  [write]="vips tiff png cli kernels platform libvips libjpeg zlib libwebp"
  [pipeline]="route read write vips tiff detect cli kernels platform skew libvips"
  [pdf]="skew png system qpdf poppler jbig2dec openjpeg libtiff libjpeg zlib"
  [pdfroute]="pdf route detect cli kernels platform skew"
  [main]="route onebit tiff detect cli kernels platform skew"
)
# The options core's headers that the tool shares with the program (tool_defaults, path_names).
shared_options=" EnumTable.h PathNames.h ToolDefaults.h ToolFormats.h "

# The library an angled header belongs to; empty for the standard library's.
library_of() {
  case $1 in
    vips/*) echo libvips ;;
    glib.h | glib/* | glib-object.h) echo glib ;;
    gmodule.h) echo gmodule ;;
    tiffio.h | tiff.h) echo libtiff ;;
    jpeglib.h | jerror.h) echo libjpeg ;;
    zlib.h) echo zlib ;;
    webp/*) echo libwebp ;;
    png.h) echo libpng ;;
    qpdf/*) echo qpdf ;;
    poppler-*.h) echo poppler ;;
    jbig2.h) echo jbig2dec ;;
    openjpeg.h) echo openjpeg ;;
    windows.h | shellapi.h | io.h | fcntl.h | unistd.h | sys/* | pthread.h | malloc.h | dlfcn.h) echo system ;;
    *.h) echo "unknown:$1" ;;
  esac
}

# The part a target or imported library of a CMakeLists.txt names; empty for what is not one.
part_of_link() {
  case $1 in
    unslant_part) ;;
    unslant_*) echo "${1#unslant_}" ;;
    skew) echo skew ;;
    PkgConfig::VIPS) echo libvips ;;
    PkgConfig::GMODULE) echo gmodule ;;
    PkgConfig::TIFF) echo libtiff ;;
    PkgConfig::WEBP) echo libwebp ;;
    ZLIB::ZLIB) echo zlib ;;
    JPEG::JPEG) echo libjpeg ;;
    PkgConfig::PDF_QPDF) echo qpdf ;;
    PkgConfig::PDF_POPPLER) echo poppler ;;
    PkgConfig::PDF_JBIG2) echo jbig2dec ;;
    PkgConfig::PDF_OPENJPEG) echo openjpeg ;;
    PkgConfig::PDF_TIFF) echo libtiff ;;
  esac
}

failed=0
fail() {
  echo "layers: $*"
  failed=1
}

# Parts may use only parts below them.
for ((i = 0; i < ${#order[@]}; ++i)); do
  for used in ${uses[${order[i]}]}; do
    for ((j = i; j < ${#order[@]}; ++j)); do
      [[ $used == "${order[j]}" ]] && fail "the table lets ${order[i]} use $used, which is not below it"
    done
  done
done

may_use() { [[ " ${uses[$1]} " == *" $2 "* || $1 == "$2" ]]; }

for folder in */; do
  part=${folder%/}
  [[ -v uses[$part] ]] || { fail "unslant/$part is no part of the table"; continue; }
  while IFS= read -r -d '' file; do
    while IFS= read -r line; do
      header=${line#*[\"<]}
      header=${header%%[\">]*}
      if [[ $line == *'"'* ]]; then
        if [[ $shared_options == *" $header "* ]]; then
          [[ $part != skew && $part != kernels ]] || fail "$file includes the options core's $header"
        elif [[ $header == Version.h ]]; then
          [[ $part == main ]] || fail "$file includes the build's Version.h"
        elif [[ $header == BuildId.h ]]; then
          [[ $part == main || $part == pipeline || $part == pdfroute ]] || fail "$file includes the build's BuildId.h"
        else
          owner=$(find . -name "$header" -not -path "./$part/*" -printf '%h\n' | head -n 1)
          owner=${owner#./}
          if [[ -e $part/$header ]]; then
            continue
          elif [[ -z $owner ]]; then
            fail "$file includes $header, which no part holds"
          elif ! may_use "$part" "$owner"; then
            fail "$file includes $header of $owner, which $part may not use"
          fi
        fi
      else
        library=$(library_of "$header")
        [[ -z $library ]] || may_use "$part" "$library" || fail "$file includes <$header> ($library)"
      fi
    done < <(grep -E '^\s*#\s*include\s*["<]' "$file")
  done < <(find "$part" -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
  # The links of the part's target.
  if [[ -f $part/CMakeLists.txt ]]; then
    for link in $(sed -n '/unslant_part(/,/)/p' "$part/CMakeLists.txt" | tr '()' '  '); do
      linked=$(part_of_link "$link")
      [[ -z $linked ]] || may_use "$part" "$linked" || fail "$part/CMakeLists.txt links $link"
    done
  fi
done

((failed == 0)) && echo "Layers: no part of the tool includes or links what lies above it"
exit "$failed"
