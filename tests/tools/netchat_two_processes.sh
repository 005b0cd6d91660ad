#!/bin/sh
# Two chat processes on loopback find each other through the LAN advertiser
# (broadcasts to 127.255.255.255 from 127.0.0.2 and 127.0.0.3), link, and
# each prints the other's five lines and exits 0 with no live allocation.
# Ports come from the process id (below the ephemeral range) so that parallel
# runs do not meet.
set -u
netchat="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
base=$(( 20000 + ($$ % 3000) * 4 ))
chat_port=$base
advert_port=$(( base + 2 ))
for name in A B; do
  if [ "$name" = A ]; then source=127.0.0.2; else source=127.0.0.3; fi
  "$netchat" --auto ":$chat_port" --name "$name" --advert-port "$advert_port" --advert-to 127.255.255.255 \
    --advert-address "$source" --lines 5 --timeout 30 </dev/null >"$work/$name.out" 2>"$work/$name.err" &
  eval "pid_$name=\$!"
done
status=0
wait "$pid_A" || status=1
wait "$pid_B" || status=1
for name in A B; do
  if [ "$name" = A ]; then other=B; else other=A; fi
  for line in 1 2 3 4 5; do
    grep -qx "$other: line $line from $other" "$work/$name.out" || { echo "$name missed line $line of $other"; status=1; }
  done
  grep -qx "0 live allocations" "$work/$name.out" || { echo "$name leaked"; status=1; }
  echo "--- $name"; cat "$work/$name.out" "$work/$name.err"
done
exit $status
