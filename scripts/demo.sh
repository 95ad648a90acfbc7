#!/usr/bin/env bash
# Shows the README's deployment recipe at work under Wine, on a throwaway Wine machine in
# build/demo-prefix: a Korvane Server with a prior eFix and its two services, and the unpacked patch
# package. The setup programs, the extra fix and msiexec are stand-ins that record how they were
# started and end with 0 (the setup once with 3010, a restart that completes the installation); the
# product's services, and the service that runs a job as a deployment agent does, are test programs.
# The commands shown are the README's own.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
programs=$root/build/win32/e2e-programs
export WINEPREFIX=$root/build/demo-prefix WINEDEBUG=-all DISPLAY= WINEDLLOVERRIDES='mscoree,mshtml='
drive=$WINEPREFIX/drive_c
package='C:\kvn4.22.00pf2'
package_dir=$drive/kvn4.22.00pf2
export STANDIN_RECORD='C:\demo\started.txt'
installer_log_file=$drive/windows/tarsenel_4.22.00pf2.log
run_environment=() # NAME=value words for the next runs: the stand-ins' exit codes

bold() { printf '\033[1m%s\033[0m\n' "$*"; }
say() { printf '\n'; bold "== $*"; }
note() { printf '%s\n' "$*" | fold -s -w 100; }
show() { printf '\033[2m%s> %s\033[0m\n' "$1" "$2"; }
indent() { sed -e 's/\r$//' -e 's/^/    /'; }

# The build, out of the way: its output goes to a file that is shown only when it fails.
build_log=$root/build/demo-build.log
mkdir -p build
if ! { cmake --preset win32 && cmake --build --preset win32 -j 2; } >"$build_log" 2>&1; then
    cat "$build_log"
    echo "demo: the build failed (its output is above and in build/demo-build.log)" >&2
    exit 1
fi
echo "Built dist/tarsenel.exe and dist/velbrin.exe (build output in build/demo-build.log)."

import() {  # import REGEDIT4 text from standard input into the 32- or 64-bit registry view
    { echo REGEDIT4; echo; cat; } > "$drive/demo/import.reg"
    wine reg import 'C:\demo\import.reg' "/reg:$1" >/dev/null 2>&1
}
state() {  # the state of each service named, as "sc query" gives it
    for service in "$@"; do
        wine sc query "$service" 2>/dev/null | tr -d '\r' | awk -v n="$service" '/STATE/ {print "    " n ": " $4}'
    done
}
# Splits a command line as the Windows start-up code does: blanks separate words, double quotes
# group them and are dropped. The words land in the array "words".
split() {
    words=()
    local line=$1 word="" quoted=0 in_word=0 i c
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [ "$c" = '"' ]; then
            quoted=$((1 - quoted)); in_word=1
        elif [ "$c" = ' ' ] && [ $quoted = 0 ]; then
            [ $in_word = 1 ] && words+=("$word")
            word=""; in_word=0
        else
            word+=$c; in_word=1
        fi
    done
    [ $in_word = 1 ] && words+=("$word")
    return 0
}
# Runs a command line of the README at the Windows prompt, from the directory given, and shows its
# exit code, what it printed, how long it took and the dialogs it showed (from Wine's trace of
# MessageBoxA). The programs are the ones in dist/; reg and sc are Wine's own.
run() {  # directory "command line"
    local directory=$1
    show "$directory" "$2"
    split "$2"
    local host=$drive${directory#C:}
    host=${host//\\//}
    # A program in the current directory (the package's copy) runs from there, as at the prompt.
    local program=${words[0]}
    if [ -f "$host/$program" ]; then
        program="$directory\\$program"
        program=${program//\\\\/\\}
    elif [ "$program" != reg ] && [ "$program" != sc ]; then
        program="Z:${root//\//\\}\\dist\\$program"
    fi
    # A Linux shell sees only the low 8 bits of a Windows program's exit code under Wine (3010 as
    # 194), so a Windows test program starts it and writes its exit code in full.
    local start end
    rm -f "$drive/demo/exit.txt"
    start=$(date +%s.%N)
    (cd "$host" && env "${run_environment[@]}" WINEDEBUG=-all,+relay wine "$programs/exit_code_driver.exe" \
        'C:\demo\exit.txt' 120 "$program" "${words[@]:1}" >"$drive/demo/out.txt" 2>"$drive/demo/trace.txt") || true
    end=$(date +%s.%N)
    indent < "$drive/demo/out.txt" | grep -v '^ *$' || true
    local code='(none: it did not start)'
    [ -s "$drive/demo/exit.txt" ] && code=$(tr -d '\r\n' < "$drive/demo/exit.txt")
    printf 'exit code %s, after %.1f s\n' "$code" "$(awk -v s="$start" -v e="$end" 'BEGIN {print e - s}')"
    # One line for each dialog, repeats of the same one counted.
    local dialogs
    dialogs=$(grep -a 'Call user32.MessageBoxA' "$drive/demo/trace.txt" |
        sed -e 's/.*MessageBoxA([0-9a-f]*,[0-9a-f]* //' -e 's/",[0-9a-f]*) ret=.*/"/' \
            -e 's/",[0-9a-f]* "/"  caption: "/' | uniq -c |
        awk '{count = $1; sub(/^ *[0-9]+ /, ""); print "    text: " $0 (count > 1 ? "  (" count " times)" : "")}' || true)
    if [ -n "$dialogs" ]; then echo "dialogs it showed:"; echo "$dialogs"; fi
    return 0
}
started() {  # the programs that the stand-ins recorded since the last call
    if [ -s "$drive/demo/started.txt" ]; then
        echo "programs it started (name | command line | current directory):"
        sed -e 's/|/ | /g' "$drive/demo/started.txt" | indent
    else
        echo "programs it started: none"
    fi
    rm -f "$drive/demo/started.txt"
}
installer_log() {  # the installer's log: the lines of the last run
    echo "C:\\Windows\\tarsenel_4.22.00pf2.log, this run:"
    tail -n +"$(($(wc -l < "$drive/demo/log-before") + 1))" "$installer_log_file" | indent
    cp "$installer_log_file" "$drive/demo/log-before"
}

# Runs a command line as the job of a service, as a deployment agent does: the job service (a test
# program) starts it in the service's window station, which no one sees, waits for it at most a minute
# and writes what became of it.
job() {  # directory "command line"
    show "$1" "$2  (as the job of the service DeployJob)"
    local result=$drive/e2e/DeployJob.result
    rm -f "$result"
    wine reg add 'HKLM\SYSTEM\CurrentControlSet\Services\DeployJob\Parameters' /v CommandLine /d "$1\\$2" /f >/dev/null 2>&1
    wine reg add 'HKLM\SYSTEM\CurrentControlSet\Services\DeployJob\Parameters' /v Directory /d "$1" /f >/dev/null 2>&1
    wine reg add 'HKLM\SYSTEM\CurrentControlSet\Services\DeployJob\Parameters' /v TimeoutMs /t REG_DWORD /d 60000 /f >/dev/null 2>&1
    local start end
    start=$(date +%s.%N)
    wine sc start DeployJob >/dev/null 2>&1
    for _ in $(seq 700); do [ -s "$result" ] && break; sleep 0.1; done
    end=$(date +%s.%N)
    case "$(tr -d '\r\n' < "$result" 2>/dev/null)" in
        *exit=*) printf 'exit code %s, after %.1f s; no dialog: the service'"'"'s window station is not visible\n' \
            "$(sed 's/.*exit=//' "$result" | tr -d '\r\n')" "$(awk -v s="$start" -v e="$end" 'BEGIN {print e - s}')" ;;
        *timeout*) echo "still running after a minute: ended" ;;
        *) echo "the job did not run: $(cat "$result" 2>/dev/null)" ;;
    esac
}

say "A Wine machine that plays a Korvane Server (build/demo-prefix)"
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -k; wineserver -w; wineserver -p
mkdir -p "$drive/demo" "$drive/e2e" "$drive/Korvane/Data" "$package_dir"
touch "$drive/demo/log-before"
import 32 <<'REG'
[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Debug]
"RelayInclude"="user32.MessageBoxA"

[HKEY_LOCAL_MACHINE\SOFTWARE\Zentrik\Korvane\CurrentVersion]
"Root"="C:\\Korvane"
"Version"="4.22"

[HKEY_LOCAL_MACHINE\SOFTWARE\Lumeris\Korvane\CurrentVersion]
"Server"="1"
REG
# The prior eFix as the Windows Installer records a product installed for the machine (64-bit view).
import 64 <<'REG'
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Products\4A38D2B50E17A9C4F963A0E4C7125D8B\InstallProperties]
"LocalPackage"="C:\\Windows\\Installer\\3f2a1.msi"
REG
cp "$programs/test_service.exe" "$programs/job_service.exe" "$drive/demo/"
wine sc create DeployJob binpath= 'C:\demo\job_service.exe DeployJob' >/dev/null 2>&1
for service in QRBIPC QRBSERVER; do
    wine sc create $service binpath= "C:\\demo\\test_service.exe $service" >/dev/null 2>&1
    # Each takes a second and a half to stop, as a service that finishes its work first.
    wine reg add "HKLM\\SYSTEM\\CurrentControlSet\\Services\\$service\\Parameters" /v StopPendingMs /t REG_DWORD /d 1500 /f >/dev/null 2>&1
    wine reg add "HKLM\\SYSTEM\\CurrentControlSet\\Services\\$service\\Parameters" /v WaitHint /t REG_DWORD /d 3000 /f >/dev/null 2>&1
    wine sc start $service >/dev/null 2>&1
done
sleep 2
cp dist/tarsenel.exe "$package_dir/"
for program in kvn4.22.00pf2Server.exe kvn4.22.00pf2Agent.exe QF51730b.exe; do
    cp "$programs/standin.exe" "$package_dir/$program"
done
cp "$drive/windows/syswow64/msiexec.exe" "$drive/demo/msiexec.wine"
cp "$programs/standin.exe" "$drive/windows/syswow64/msiexec.exe"
note "Korvane 4.22 Server in C:\\Korvane, with a prior eFix that the Windows Installer records; its services:"
state QRBIPC QRBSERVER
note "The unpacked patch package in $package: $(ls "$package_dir" | tr '\n' ' ')"
note "STAND-INS: kvn4.22.00pf2Server.exe, kvn4.22.00pf2Agent.exe, QF51730b.exe and msiexec.exe are not the real \
programs. Each only records its command line and ends with exit code 0 (the setup once with 3010): nothing is \
really installed or removed. QRBIPC and QRBSERVER are test services, and so is DeployJob, which runs a command line as a deployment agent \
does. The installer and the maintenance tool are the real ones."

say "1. Targeting: version 4.22, and the Server or Agent value under the Lumeris key"
run 'C:\' 'reg query "HKLM\SOFTWARE\Zentrik\Korvane\CurrentVersion" /v Version /reg:32'
run 'C:\' 'reg query "HKLM\SOFTWARE\Lumeris\Korvane\CurrentVersion" /v Server /reg:32'
run 'C:\' 'reg query "HKLM\SOFTWARE\Lumeris\Korvane\CurrentVersion" /v Agent /reg:32'

say "2. The detection rule, before the install: exit code 1, the patch is not there"
run 'C:\' 'reg query "HKLM\SOFTWARE\Zentrik\Korvane\KorvaneQX\Patches\kvn4.22.00pf2" /v qxFix /reg:32'

say "3. The silent install, from the package folder"
run "$package" 'tarsenel.exe silent'
started
echo "services afterwards (QRBIPC started again; QRBSERVER waits for you):"
state QRBIPC QRBSERVER
installer_log
note "The patch's setup program writes the detection value and its qxFix records; the stand-in does not, so the \
demo writes them as the setup would."
import 32 <<'REG'
[HKEY_LOCAL_MACHINE\SOFTWARE\Zentrik\Korvane\KorvaneQX\Patches\kvn4.22.00pf2]
"qxFix"="1"
"Description"="QX Critical Fix for Korvane 4.22"
"Group"="Critical"
"BaseProductCode"="{12345678-ABCD-EF01-2345-6789ABCDEF01}"
REG
import 64 <<'REG'
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Products\87654321DCBA10FE32547698BADCFE10\Patches\D3C2B1A0F5E4170628394A5B6C7D8E9F]
"DisplayName"="QX Critical Fix kvn4.22.00pf2"
"Installed"="20240514"
REG
echo "After exit code 0 on a server: start the server service (or restart the machine)."
run 'C:\' 'sc start QRBSERVER'
sleep 1
state QRBIPC QRBSERVER

say "4. The detection rule, after the install: exit code 0, the patch is there"
run 'C:\' 'reg query "HKLM\SOFTWARE\Zentrik\Korvane\KorvaneQX\Patches\kvn4.22.00pf2" /v qxFix /reg:32'

say "5. The same job again on the patched server: refused before anything changes"
run "$package" 'tarsenel.exe silent'
started
echo "services afterwards (neither was stopped):"
state QRBIPC QRBSERVER
installer_log
note "With msiexitcodes, the command for deployment systems, the same refusal ends with 0: nothing changed, and \
the job is done."
run "$package" 'tarsenel.exe silent msiexitcodes'
started

say "6. msiexitcodes: the codes that deployment systems act on"
note "Each exit code in this demo is read in full by a small Windows program (exit_code_driver.exe) that starts \
the command: a Linux shell would see only its low 8 bits, 3010 as 194."
note "The server without the patch again (the demo takes its detection value away), and a package folder that \
lacks the extra fix, as an incomplete copy would: refused before any change, with 1603."
wine reg delete 'HKLM\SOFTWARE\Zentrik\Korvane\KorvaneQX\Patches\kvn4.22.00pf2' /v qxFix /f /reg:32 >/dev/null 2>&1
mv "$package_dir/QF51730b.exe" "$drive/demo/QF51730b.exe"
cp "$installer_log_file" "$drive/demo/log-before"
run "$package" 'tarsenel.exe silent msiexitcodes'
started
echo "services afterwards (neither was stopped):"
state QRBIPC QRBSERVER
installer_log
mv "$drive/demo/QF51730b.exe" "$package_dir/QF51730b.exe"
note "The whole package again, and a setup program that ends with 3010, as the Windows Installer does when a \
restart completes the installation (the stand-in ends with 3010 here): the run ends with 3010, which \
Configuration Manager and Intune take as a success that wants a restart, and Ansible's win_package as \
reboot_required. Without msiexitcodes the same run would end with 0."
run_environment=(STANDIN_EXIT_KVN4=3010)
run "$package" 'tarsenel.exe silent msiexitcodes'
run_environment=()
started
echo "services afterwards (QRBSERVER starts with the restart):"
state QRBIPC QRBSERVER
installer_log
import 32 <<'REG'
[HKEY_LOCAL_MACHINE\SOFTWARE\Zentrik\Korvane\KorvaneQX\Patches\kvn4.22.00pf2]
"qxFix"="1"
REG
wine sc start QRBSERVER >/dev/null 2>&1

say "7. The silent inventory"
rm -f "$drive/windows/qxfix-inventory.log"
run 'C:\' 'velbrin.exe SILENT LOG=C:\Windows\qxfix-inventory.log LIST'
echo "C:\\Windows\\qxfix-inventory.log (-> marks a tab, each line ends in CR LF):"
sed -e 's/\r$//' -e 's/\t/-> /g' "$drive/windows/qxfix-inventory.log" | indent
note "Into a folder that does not exist, the inventory collects nothing and says so with exit code 1 (and, \
from a console, a dialog for each line it could not write):"
run 'C:\' 'velbrin.exe SILENT LOG=C:\Missing\qxfix-inventory.log LIST'

say "8. Removing the patch with the maintenance tool"
run 'C:\' 'velbrin.exe SILENT LOG=C:\Windows\qxfix-remove.log REMOVE kvn4.22.00pf2'
started
echo "C:\\Windows\\qxfix-remove.log:"
indent < "$drive/windows/qxfix-remove.log"
note "The maintenance tool never writes the registry: the detection value goes only when the patch's own \
uninstall removes it. The stand-in msiexec removed nothing, so it is still there:"
run 'C:\' 'reg query "HKLM\SOFTWARE\Zentrik\Korvane\KorvaneQX\Patches\kvn4.22.00pf2" /v qxFix /reg:32'

say "9. Silent failures, and the lines that say why"
note "The same Wine machine now plays an Agent of Korvane 4.21 (QRBSERVER is removed)."
wine reg delete 'HKLM\SOFTWARE\Zentrik' /f /reg:32 >/dev/null 2>&1
wine reg delete 'HKLM\SOFTWARE\Lumeris' /f /reg:32 >/dev/null 2>&1
wine sc stop QRBSERVER >/dev/null 2>&1 || true
sleep 2
wine sc delete QRBSERVER >/dev/null 2>&1
import 32 <<'REG'
[HKEY_LOCAL_MACHINE\SOFTWARE\Zentrik\Korvane\CurrentVersion]
"Root"="C:\\Korvane"
"Version"="4.21"

[HKEY_LOCAL_MACHINE\SOFTWARE\Lumeris\Korvane\CurrentVersion]
"Agent"="1"
REG
bold "A machine that is not version 4.22, the job run from a console:"
run "$package" 'tarsenel.exe silent'
started
installer_log
bold "The same job run as a deployment agent runs it, by a service (where no one sees a dialog):"
job "$package" 'tarsenel.exe silent'
installer_log

bold "An Agent of 4.22 whose package folder lacks its setup program (an incomplete copy), as a job:"
wine reg add 'HKLM\SOFTWARE\Zentrik\Korvane\CurrentVersion' /v Version /d 4.22 /f /reg:32 >/dev/null 2>&1
rm "$package_dir/kvn4.22.00pf2Agent.exe"
job "$package" 'tarsenel.exe silent'
started
echo "services afterwards (the run stopped none):"
state QRBIPC
installer_log
cp "$programs/standin.exe" "$package_dir/kvn4.22.00pf2Agent.exe"

bold "A command line with contradicting reboot words:"
run "$package" 'tarsenel.exe silent noreboot forcereboot'
installer_log

cp "$drive/demo/msiexec.wine" "$drive/windows/syswow64/msiexec.exe"
wineserver -k
say "Done. The demonstration machine stays in build/demo-prefix until 'make clean'."
