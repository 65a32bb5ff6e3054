#!/bin/sh
# Runs a Windows program of the cross-build under wine, for ctest and for
# GoogleTest's test discovery: the wine prefix of the build tree unless
# WINEPREFIX names one, wine's own chatter off but for missing DLLs.
# scripts/test.sh creates the prefix and keeps a wine server running, which
# saves seconds per test.
here=$(CDPATH= cd -- "$(dirname -- "$0")/.." && pwd)
: "${WINEPREFIX:=$here/build/wine}"
: "${WINEDEBUG:=-all,err+module}"
export WINEPREFIX WINEDEBUG
export WINEARCH=win32
exec wine "$@"
