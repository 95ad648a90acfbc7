#!/bin/sh
# Makes a new Wine prefix for the end-to-end tests, with no wineserver left running:
#     make-prefix.sh <directory>
# wineboot, then the settings every run needs: no crash dialog, and Wine's relay trace limited to
# MessageBoxA, which the tests read the dialogs from. The prefix is made under <directory>.new and
# renamed when complete, so that a failure leaves none half made. The test run (tests/e2e/support/
# wine.cpp) calls it for its prefix, or its shards each copy one that ctest made with it.
set -eu
prefix=${1:?usage: make-prefix.sh <directory>}
rm -rf "$prefix" "$prefix.new"
mkdir -p "$prefix.new"
export WINEPREFIX="$prefix.new" WINEDEBUG=-all DISPLAY=
# No Mono or Gecko to install, and no menu entries and file types written into the home directory,
# which every prefix shares.
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
stop_wineserver() {
    wineserver -k 2>/dev/null || true
    wineserver -w
}

timeout 300 wineboot -i >/dev/null 2>&1 || {
    echo "make-prefix: wineboot failed" >&2
    exit 1
}
# What wineboot left running (a second Service Control Manager among it, at times) ends here; the
# programs then start one fresh set.
stop_wineserver
printf '%s\r\n' REGEDIT4 '' '[HKEY_CURRENT_USER\Software\Wine\WineDbg]' '"ShowCrashDialog"=dword:00000000' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Debug]' '"RelayInclude"="user32.MessageBoxA"' >"$WINEPREFIX/drive_c/settings.reg"
wine reg import 'C:\settings.reg' /reg:32 >/dev/null 2>&1 || {
    echo "make-prefix: the settings were not imported" >&2
    exit 1
}
rm "$WINEPREFIX/drive_c/settings.reg"
# The wineserver writes the registry to the prefix's files when it ends.
stop_wineserver
mv "$prefix.new" "$prefix"
