#!/bin/sh
# A listener stopped for 2 s as soon as the other side sees the link still
# prints every one of the other side's 200 lines, in order, once it runs
# again. It also holds its display for 4 s from the link, so that what it
# takes in meanwhile (its own lines and the other side's) surely outruns the
# chat's display ring of 64 entries before it prints anything.
set -u
netchat="$1"
work="$(mktemp -d)"
trap 'kill "$pid_listen" "$pid_connect" 2>/dev/null; rm -rf "$work"' EXIT
port=$(( 21000 + ($$ % 3000) * 4 ))
"$netchat" --listen "$port" --name L --lines 200 --timeout 40 --hold 4000 </dev/null >"$work/listen.out" 2>"$work/listen.err" &
pid_listen=$!
sleep 0.3
"$netchat" --connect "127.0.0.1:$port" --name C --lines 200 --timeout 40 </dev/null >"$work/connect.out" \
  2>"$work/connect.err" &
pid_connect=$!
tries=0
until grep -qx connected "$work/connect.out" 2>/dev/null; do
  tries=$(( tries + 1 ))
  [ "$tries" -gt 200 ] && { echo "the chat never linked"; cat "$work"/*.out "$work"/*.err; exit 1; }
  sleep 0.05
done
kill -STOP "$pid_listen"
sleep 2
kill -CONT "$pid_listen"
status=0
wait "$pid_listen" || { echo "the listener exited $?"; status=1; }
wait "$pid_connect" || { echo "the connector exited $?"; status=1; }
grep "^C: " "$work/listen.out" >"$work/got"
seq 1 200 | sed 's/.*/C: line & from C/' >"$work/want"
cmp -s "$work/got" "$work/want" || { echo "the listener's lines differ:"; diff "$work/want" "$work/got" | head -20; status=1; }
grep -qx "0 live allocations" "$work/listen.out" || { echo "the listener leaked"; status=1; }
[ "$status" -eq 0 ] || { echo "--- listener"; tail -5 "$work/listen.out"; cat "$work/listen.err"; }
exit $status
