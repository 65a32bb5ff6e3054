#!/bin/sh
# Maps drive LETTER of the wine prefix that the tests run in (wine-run.sh's:
# WINEPREFIX, else build/wine) to FOLDER, for the tests of a file on another
# drive than the working directory's: wine takes its drives from the links
# in the prefix's dosdevices folder. A drive mapped already stays as it is;
# without a prefix yet there is nothing to map (the tests then skip, saying
# so). Usage: wine-other-drive.sh LETTER FOLDER
here=$(CDPATH= cd -- "$(dirname -- "$0")/.." && pwd)
: "${WINEPREFIX:=$here/build/wine}"
link="$WINEPREFIX/dosdevices/$1:"
if [ ! -d "$WINEPREFIX/dosdevices" ]; then
  echo "no wine prefix at $WINEPREFIX yet: drive $1: is not mapped"
  exit 0
fi
if [ -e "$link" ] || [ -L "$link" ]; then
  echo "drive $1: is mapped already: $(readlink "$link")"
  exit 0
fi
mkdir -p "$2" && ln -s "$2" "$link" && echo "drive $1: is $2"
