#!/usr/bin/env bash
# Shows both programs at work under Wine on a demonstration machine: a Korvane Server with a prior
# fix, its two services (test services), the patch package (stand-in setup and extra-fix programs
# that record how they were started) and a stand-in msiexec; then two installed qxFixes to list and
# remove. Everything happens in a throwaway Wine prefix, build/demo-prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
programs=$root/build/win32/e2e-programs
export WINEPREFIX=$root/build/demo-prefix WINEDEBUG=-all DISPLAY= WINEDLLOVERRIDES='mscoree,mshtml='
drive=$WINEPREFIX/drive_c

say() { printf '\n\033[1m== %s\033[0m\n' "$*"; }
show() { printf '\033[2m$ %s\033[0m\n' "$*"; }
import() {  # import REGEDIT4 text from standard input into the 32- or 64-bit view
    { echo REGEDIT4; echo; cat; } > "$drive/demo/import.reg"
    wine reg import 'C:\demo\import.reg' "/reg:$1" >/dev/null 2>&1
}
state() { wine sc query "$1" 2>/dev/null | tr -d '\r' | awk -v n="$1" '/STATE/ {print "  " n ": " $4}'; }
dialogs() {  # the MessageBoxA calls in a relay trace
    grep -a 'Call user32.MessageBoxA' "$1" | sed -e 's/.*MessageBoxA([0-9a-f]*,[0-9a-f]* /  text: /' \
        -e 's/",[0-9a-f]* "/"\n  caption: "/' -e 's/",\([0-9a-f]*\)) ret=.*/"  (type 0x\1)/' || echo "  (none)"
}
run_tarsenel() {  # words...: runs the installer from the package folder, with its dialogs traced
    show "tarsenel.exe $*"
    local code=0
    (cd "$drive/Korvane Package" && WINEDEBUG=-all,+relay wine "$root/dist/tarsenel.exe" "$@" 2>"$drive/demo/trace.txt") || code=$?
    echo "exit code: $code"
    echo "dialogs shown:"; dialogs "$drive/demo/trace.txt"
}

say "A new Wine machine in build/demo-prefix"
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -k; wineserver -w; wineserver -p
mkdir -p "$drive/demo" "$drive/Korvane Server/Data" "$drive/Korvane Package"
import 32 <<'REG'
[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Debug]
"RelayInclude"="user32.MessageBoxA"

[HKEY_LOCAL_MACHINE\SOFTWARE\Zentrik\Korvane\CurrentVersion]
"Root"="C:\\Korvane Server"
"Version"="4.22"

[HKEY_LOCAL_MACHINE\SOFTWARE\Lumeris\Korvane\CurrentVersion]
"Server"="1"

[HKEY_LOCAL_MACHINE\{5B2D83A4-71E0-4C9A-9F36-0A4E7C21D5B8}]
"LocalPackage"="C:\\windows\\Installer\\efix.msp"
REG
echo "Korvane Server 4.22 at C:\\Korvane Server, with a prior eFix registered"

cp "$programs/test_service.exe" "$drive/demo/"
for service in QRBIPC QRBSERVER; do
    wine sc create $service binpath= "C:\\demo\\test_service.exe $service" >/dev/null 2>&1
    wine reg add "HKLM\\SYSTEM\\CurrentControlSet\\Services\\$service\\Parameters" /v StopPendingMs /t REG_DWORD /d 1500 /f >/dev/null 2>&1
    wine reg add "HKLM\\SYSTEM\\CurrentControlSet\\Services\\$service\\Parameters" /v WaitHint /t REG_DWORD /d 3000 /f >/dev/null 2>&1
    wine sc start $service >/dev/null 2>&1
done
sleep 2
echo "services:"; state QRBIPC; state QRBSERVER

for program in kvn4.22.00pf2Server.exe kvn4.22.00pf2Agent.exe QF51730b.exe; do
    cp "$programs/standin.exe" "$drive/Korvane Package/$program"
done
cp "$drive/windows/syswow64/msiexec.exe" "$drive/demo/msiexec.wine"
cp "$programs/standin.exe" "$drive/windows/syswow64/msiexec.exe"
export STANDIN_RECORD='C:\demo\children.txt'
echo "package folder C:\\Korvane Package: $(ls "$drive/Korvane Package" | tr '\n' ' ')"

say "The installer, silent, on the server"
run_tarsenel silent
echo "programs it started (name|command line|current directory):"; sed 's/^/  /' "$drive/demo/children.txt"
echo "services afterwards (QRBIPC started again; QRBSERVER stays stopped for the patch):"; state QRBIPC; state QRBSERVER
echo "its log, C:\\windows\\tarsenel_4.22.00pf2.log:"; sed 's/^/  /' "$drive/windows/tarsenel_4.22.00pf2.log"

say "The installer, interactive, once the patch is recorded as installed"
import 32 <<'REG'
[HKEY_LOCAL_MACHINE\SOFTWARE\Zentrik\Korvane\KorvaneQX\Patches\kvn4.22.00pf2]
"qxFix"="1"
REG
run_tarsenel
run_tarsenel forcereboot noreboot

say "The maintenance tool: two qxFixes installed"
import 32 <<'REG'
[HKEY_LOCAL_MACHINE\SOFTWARE\Zentrik\Korvane\KorvaneQX\Patches\kvn4.22.00pf2]
"Description"="QX Critical Fix for Korvane 4.22"
"Group"="Critical"
"BaseProductCode"="{12345678-ABCD-EF01-2345-6789ABCDEF01}"

[HKEY_LOCAL_MACHINE\SOFTWARE\Zentrik\Korvane\KorvaneQX\Patches\kvn4.22.00pf3]
"Description"="Follow-up fix"
"Group"="Maintenance"
"BaseProductCode"="{12345678-ABCD-EF01-2345-6789ABCDEF01}"
REG
import 64 <<'REG'
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Products\87654321DCBA10FE32547698BADCFE10\Patches\D3C2B1A0F5E4170628394A5B6C7D8E9F]
"DisplayName"="QX Critical Fix kvn4.22.00pf2"
"Installed"="20061129"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Products\87654321DCBA10FE32547698BADCFE10\Patches\4C3D2E1F6A5B887996051423BADCFE01]
"DisplayName"="QX Critical Fix kvn4.22.00pf3"
"Installed"="20061214"
REG
rm -f "$drive/demo/children.txt"
show "velbrin.exe LIST"
code=0; wine "$root/dist/velbrin.exe" LIST 2>/dev/null || code=$?
echo; echo "exit code: $code"
show 'velbrin.exe "LOG=C:\demo\velbrin.log" DEBUG REMOVE ALL'
code=0; wine "$root/dist/velbrin.exe" 'LOG=C:\demo\velbrin.log' DEBUG REMOVE ALL 2>/dev/null || code=$?
echo; echo "exit code: $code"
echo "programs it started:"; sed 's/^/  /' "$drive/demo/children.txt"
echo "its log, C:\\demo\\velbrin.log:"; sed 's/^/  /' "$drive/demo/velbrin.log"

cp "$drive/demo/msiexec.wine" "$drive/windows/syswow64/msiexec.exe"
wineserver -k
say "Done. The demonstration machine stays in build/demo-prefix until 'make clean'."
