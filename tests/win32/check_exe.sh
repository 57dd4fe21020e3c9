#!/usr/bin/env bash
# Checks what a zantel.exe must carry, from its PE headers (objdump of MinGW-w64's binutils):
#   check_exe.sh i686|x86_64 FILE
# the PE32 (i686) or PE32+ (x86_64) format and machine, the GUI subsystem, and imports only of
# DLLs that come with Windows itself (nothing of the compiler's runtime).
set -euo pipefail
Arch=$1
File=$2
Dump=$("$Arch-w64-mingw32-objdump" -f -p "$File")
Failed=0
fail() { echo "check_exe: $File: $*" >&2; Failed=1; }

case $Arch in
  i686) Format=pei-i386 Magic="010b[[:space:]]+\(PE32\)" Machine="i386," ;;
  x86_64) Format=pei-x86-64 Magic="020b[[:space:]]+\(PE32\+\)" Machine="i386:x86-64," ;;
  *) echo "check_exe: unknown architecture $Arch" >&2; exit 2 ;;
esac
grep -q "file format $Format\$" <<<"$Dump" || fail "not of format $Format"
grep -Eq "^Magic[[:space:]]+$Magic" <<<"$Dump" || fail "optional header is not $Magic"
grep -q "^architecture: $Machine" <<<"$Dump" || fail "machine is not $Machine"
grep -Eq "^Subsystem[[:space:]]+00000002[[:space:]]+\(Windows GUI\)" <<<"$Dump" || fail "subsystem is not Windows GUI"

# The system DLLs a statically linked MinGW-w64 program may import.
System="kernel32.dll user32.dll gdi32.dll msvcrt.dll advapi32.dll shell32.dll comctl32.dll
  comdlg32.dll ole32.dll oleaut32.dll version.dll winmm.dll ws2_32.dll"
Imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$Dump" | tr 'A-Z' 'a-z' | sort -u)
[[ -n $Imports ]] || fail "imports no DLL at all"
grep -qx user32.dll <<<"$Imports" || fail "does not import user32.dll"
for Dll in $Imports; do
  [[ " $System " == *" $Dll "* ]] || fail "imports $Dll, which is not a Windows system DLL"
done

((Failed == 0)) && echo "check_exe: $File: $Format, GUI, imports: $(echo $Imports)"
exit $Failed
