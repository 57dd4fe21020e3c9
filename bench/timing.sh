# SPDX-License-Identifier: MIT
# Shared by the scripts that time runs side by side (sourced, not run): a run's wall time, the
# median of the times they take, and the competing load they time beside.

# Runs a command line once, silently; prints its wall time in microseconds.
Time() {
  local Start End
  Start=${EPOCHREALTIME/[.,]/}
  eval "$1" >/dev/null 2>&1 || true
  End=${EPOCHREALTIME/[.,]/}
  echo $((End - Start))
}

# The median of the times in microseconds on standard input, one a line, in milliseconds with
# DECIMALS decimals (1 by default).
Median() { # [DECIMALS]
  sort -n | awk -v Format="%.${1:-1}f" '{ V[NR] = $1 } END { printf Format, V[int((NR + 1) / 2)] / 1000 }'
}

# Starts a busy process on every core but one (on one core, one all the same), their pids added
# to the array Load, for the caller to stop.
StartCompetingLoad() {
  local Core
  for ((Core = 1; Core < $(nproc); Core++)); do
    sh -c 'while :; do :; done' &
    Load+=($!)
  done
  ((${#Load[@]})) || { sh -c 'while :; do :; done' & Load+=($!); }
}
