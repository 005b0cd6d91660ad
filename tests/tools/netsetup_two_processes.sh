#!/bin/sh
# A host and a joining process set a match up together on 127.0.0.1: the
# joiner walks its states 1, 3, 7, 8 and 9 and reaches its greeting, both reach the launch with equal
# set-up records (but for the peer byte and the local-team flags) and equal
# settings fingerprints, and each leaves with no live allocation. The port
# comes from the process id (below the ephemeral range).
set -u
netsetup="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
port=$(( 24000 + ($$ % 3000) * 2 ))
export PRINT_CHANNEL=net PRINT_DEVICE=console
"$netsetup" "host:127.0.0.1:$port" --name Aurel --timeout 40 >"$work/host.out" 2>"$work/host.err" &
pid_host=$!
sleep 0.3
"$netsetup" "join:127.0.0.1:$port" --name Brisk --timeout 40 >"$work/join.out" 2>"$work/join.err" &
pid_join=$!
status=0
wait "$pid_host" || { echo "the host failed"; status=1; }
wait "$pid_join" || { echo "the joiner failed"; status=1; }
states=$(grep -o "^net - state [0-9]*" "$work/join.out" | sed 's/net - state //' | tr '\n' ' ')
# After the launch the host leaves first, which a joiner's session still hears (state 5, then 4).
case "$states" in "1 3 7 8 9 "*) ;; *) echo "joiner states: $states"; status=1 ;; esac
# The tool loads no word tables, so its joiner reaches the greeting and sends
# none rather than the missing word's placeholder.
grep -q "^net - greeting sent\|^ConClient::TakeRecord - word 2299 is not loaded: no greeting" "$work/join.out" ||
  { echo "the joiner did not reach its greeting"; status=1; }
for name in host join; do
  grep -q "^net - event ExecuteGame" "$work/$name.out" || { echo "$name did not launch"; status=1; }
  grep -qx "0 live allocations" "$work/$name.out" || { echo "$name leaked"; status=1; }
done
record_host=$(grep "^set-up record" "$work/host.out")
record_join=$(grep "^set-up record" "$work/join.out")
[ -n "$record_host" ] && [ "$record_host" = "$record_join" ] || { echo "records differ: $record_host / $record_join"; status=1; }
print_host=$(grep "settings fingerprint" "$work/host.out")
print_join=$(grep "settings fingerprint" "$work/join.out")
[ -n "$print_host" ] && [ "$print_host" = "$print_join" ] || { echo "fingerprints differ: $print_host / $print_join"; status=1; }
for name in host join; do echo "--- $name"; cat "$work/$name.out" "$work/$name.err"; done
exit $status
