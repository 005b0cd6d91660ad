#!/bin/sh
# The modem simulator makes two lines; two chat processes name them as their
# modems, one answers on line 1 and the other dials line 1's number from line
# 0. The dialling side types three lines, the simulator drops the call, the
# dialling side types three more while the call is re-established, and the
# answering side prints all six in order.
set -u
modemsim="$1"
netchat="$2"
work="$(mktemp -d)"
sim_pid=""
dial_pid=""
answer_pid=""
cleanup() {
  for pid in $dial_pid $answer_pid $sim_pid; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/sim.in" "$work/dial.in" "$work/answer.in"
"$modemsim" --lines 2 --ring-ms 200 --guard-ms 100 <"$work/sim.in" >"$work/sim.out" 2>&1 &
sim_pid=$!
exec 3>"$work/sim.in"
for wait in 1 2 3 4 5 6 7 8 9 10; do
  [ "$(grep -c '^line ' "$work/sim.out")" -ge 2 ] && break
  sleep 0.2
done
cat "$work/sim.out"
path0=$(sed -n 's/^line 0: \([^ ]*\) number 5550001$/\1/p' "$work/sim.out")
path1=$(sed -n 's/^line 1: \([^ ]*\) number 5550002$/\1/p' "$work/sim.out")
[ -n "$path0" ] && [ -n "$path1" ] || { echo "the simulator did not list two lines"; exit 1; }
export GELVARO_MODEMS="Modem 0=$path0;Modem 1=$path1"
export GELVARO_MODEM_GUARD_MS=150
"$netchat" --link modem --answer 1 --timeout 60 <"$work/answer.in" >"$work/answer.out" 2>"$work/answer.err" &
answer_pid=$!
# The answering side types nothing but keeps its input open.
exec 5>"$work/answer.in"
"$netchat" --link modem --dial 0:5550002 --timeout 60 <"$work/dial.in" >"$work/dial.out" 2>"$work/dial.err" &
dial_pid=$!
exec 4>"$work/dial.in"
status=0
await() {
  for wait in $(seq 1 100); do
    grep -qx "$2" "$1" && return 0
    sleep 0.1
  done
  echo "no \"$2\" in $1"
  status=1
  return 1
}
await "$work/dial.out" "connected"
printf 'before 1\nbefore 2\nbefore 3\n' >&4
await "$work/answer.out" "peer: before 3"
echo drop >&3
sleep 0.3
printf 'after 1\nafter 2\nafter 3\n' >&4
await "$work/answer.out" "peer: after 3"
exec 4>&-
wait "$dial_pid" || { echo "the dialling side failed"; status=1; }
dial_pid=""
expected="peer: before 1
peer: before 2
peer: before 3
peer: after 1
peer: after 2
peer: after 3"
[ "$(grep '^peer: ' "$work/answer.out")" = "$expected" ] || { echo "lines out of order or missing"; status=1; }
[ "$(grep -c '^ok$' "$work/sim.out")" -ge 1 ] || { echo "the simulator did not drop the call"; status=1; }
for name in sim dial answer; do echo "--- $name"; cat "$work/$name.out"; done
cat "$work/dial.err" "$work/answer.err"
exit $status
