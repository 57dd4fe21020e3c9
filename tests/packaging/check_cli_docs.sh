#!/usr/bin/env bash
# Checks that the manual page and the bash completion of zantel-cli follow its --help:
#   every command word (aliases too) that --help names is in the page's COMANDOS section and
#   is offered by the completion; every option is in OPÇÕES and offered; every exit status is
#   an entry of ESTADO DE SAÍDA. Also: the page renders without a warning, and every word the
#   completion offers is one the tool accepts.
# The command words of --help are found by asking the tool about each word of its help.
# Usage: check_cli_docs.sh ZANTEL_CLI MANUAL_PAGE BASH_COMPLETION   (exit 77: no man-db)
set -uo pipefail
Cli=$1 Page=$2 Completion=$3

command -v man >/dev/null || { echo "skipped: the man command (man-db) is not installed"; exit 77; }

Failures=0
Fail() { echo "FAIL: $*"; Failures=$((Failures + 1)); }

# Whether the tool, with standard input empty, says that it does not know a word.
UnknownCommand="comando desconhecido"
UnknownOption="opção desconhecida"
IsUnknown() { local Said; Said=$(timeout 20 "$Cli" "${@:2}" </dev/null 2>&1 >/dev/null); [[ $Said == *"$1"* ]]; }
IsCommand() { ! IsUnknown "$UnknownCommand" "$1"; }
IsOption() { ! IsUnknown "$UnknownOption" optimizar "$1"; }
IsCommand zz-no-such-command &&
  { echo "FAIL: zantel-cli no longer says '$UnknownCommand' for a bad command: update this test"; exit 1; }
IsOption --zz-no-such-option &&
  { echo "FAIL: zantel-cli no longer says '$UnknownOption' for a bad option: update this test"; exit 1; }

Help=$("$Cli" --help) || { echo "FAIL: zantel-cli --help failed"; exit 1; }

Commands=()
for Word in $(grep -oE '[a-z][a-z0-9-]*' <<<"$Help" | sort -u); do
  IsCommand "$Word" && Commands+=("$Word")
done
Options=($(grep -oE '(^|[^A-Za-z0-9-])--?[A-Za-z0-9][A-Za-z0-9-]*' <<<"$Help" |
  sed 's/^[^-]*//' | sort -u))
# Exit statuses: the numbers that open an item of the paragraph that starts at "Estado de saída".
Statuses=($(awk '/Estado de saída/ { On = 1 } On && /^[[:space:]]*$/ { exit } On' <<<"$Help" |
  sed 's/^.*Estado de saída//' | grep -oE '(^|[:,;]) *[0-9]{1,3}( |$)' | grep -oE '[0-9]+' | sort -u))
echo "commands: ${Commands[*]}"
echo "options: ${Options[*]}"
echo "exit statuses: ${Statuses[*]}"
((${#Commands[@]})) || Fail "no command found in zantel-cli --help"
((${#Options[@]})) || Fail "no option found in zantel-cli --help"
((${#Statuses[@]})) || Fail "no exit status found in zantel-cli --help"

# The manual page: rendered as lintian renders it, without a warning.
Warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$Page" 2>&1 >/dev/null)
[[ -z $Warnings ]] || Fail "the manual page renders with warnings: $Warnings"
Text=$(LC_ALL=C.UTF-8 MANWIDTH=250 man -E UTF-8 -l "$Page" 2>/dev/null)
Section() { awk -v Name="$1" '/^[^[:space:]]/ { On = ($0 == Name) ; next } On' <<<"$Text"; }
HasToken() { grep -qE "(^|[^A-Za-z0-9-])$1([^A-Za-z0-9-]|\$)" <<<"$2"; }
CommandText=$(Section COMANDOS)
OptionText=$(Section OPÇÕES)
StatusText=$(Section "ESTADO DE SAÍDA")
for Word in "${Commands[@]}"; do
  HasToken "$Word" "$CommandText" || Fail "command '$Word' is not in the manual page's COMANDOS"
done
for Option in "${Options[@]}"; do
  HasToken "$Option" "$OptionText" || Fail "option '$Option' is not in the manual page's OPÇÕES"
done
for Status in "${Statuses[@]}"; do
  grep -qE "^[[:space:]]+$Status([[:space:]]|\$)" <<<"$StatusText" ||
    Fail "exit status $Status is not an entry of the manual page's ESTADO DE SAÍDA"
done

# The completion, asked as bash asks it: the first word, then an option after a command.
Offered() {
  bash -c 'source "$1" || exit 1; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
           _zantel_cli; printf "%s\n" "${COMPREPLY[@]}"' complete "$Completion" "$@"
}
OfferedCommands=($(Offered zantel-cli ""))
OfferedOptions=($(Offered zantel-cli optimizar -))
Offers() { local Word; for Word in "${@:2}"; do [[ $Word == "$1" ]] && return 0; done; return 1; }
for Word in "${Commands[@]}"; do
  Offers "$Word" "${OfferedCommands[@]}" || Fail "the completion does not offer command '$Word'"
done
for Option in "${Options[@]}"; do
  Offers "$Option" "${OfferedOptions[@]}" || Fail "the completion does not offer option '$Option'"
done
for Word in "${OfferedCommands[@]}"; do
  IsCommand "$Word" || Fail "the completion offers '$Word', not a command"
done
for Option in "${OfferedOptions[@]}"; do
  IsOption "$Option" || Fail "the completion offers '$Option', not an option"
done

((Failures == 0)) || { echo "$Failures failure(s): the manual page or the completion lags behind --help"; exit 1; }
echo "manual page and completion follow --help"
