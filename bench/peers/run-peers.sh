#!/bin/sh
# Pendra against the peer engine on the same large worlds: for each world and each sleeping
# setting, runs Pendra's program and the peer's alternately, PAIRS times (at least 5), and
# prints each side's median ms/step, the median of the pairwise ratios (Pendra / peer) and
# each side's end state. Only the paired ratio counts: the machine's speed drifts.
#
# usage: bench/peers/run-peers.sh [WORLD...]     (PAIRS=n, STEPS=n, OUT=file.tsv,
#                                                 PENDRA=another build of pendra_world,
#                                                 SOLVERS="sequential-impulse soft-step",
#                                                 WORKERS="1 2 4 8")
# Each world runs with each of Pendra's solvers and worker counts against the same peer run.
# Needs build/release/bench/pendra_world (make build) and the peer's development package;
# the peer's release build comes from its Debian source package (build-release-peer.sh).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
pairs=${PAIRS:-5}
[ "$pairs" -ge 5 ] || { echo "PAIRS must be at least 5"; exit 2; }
pendra=${PENDRA:-"$root/build/release/bench/pendra_world"}
[ -x "$pendra" ] || { echo "run-peers: build Pendra first (make build)"; exit 2; }

if [ ! -f /usr/include/chipmunk/chipmunk.h ]; then
    echo "run-peers: skipped, the peer engine's package (libchipmunk-dev) is not installed"
    exit 0
fi
bin="$root/build/peers/bin"
mkdir -p "$bin"
cc -O2 -std=gnu99 "$root/bench/peers/peer_world.c" -o "$bin/peer_world_debian" -lchipmunk -lm
peer="$bin/peer_world_debian"
peerName="peer (Debian build)"
"$root/bench/peers/build-release-peer.sh"
if [ -f "$root/build/peers/release/lib/libchipmunk.a" ]; then
    cc -O2 -std=gnu99 -I"$root/build/peers/release/include" "$root/bench/peers/peer_world.c" \
        -o "$bin/peer_world_release" "$root/build/peers/release/lib/libchipmunk.a" -lm
    peer="$bin/peer_world_release"
    peerName="peer (release build)"
fi

if [ $# -eq 0 ]; then
    set -- "standing pyramid 100" "standing pyramid 160" "gapped pyramid 100" "tumbler" "rain" \
        "standing pyramid 20" "standing pyramid 40" "standing pyramid 80" "100 pyramids of 10"
fi
out=${OUT:-/dev/null}
solvers=${SOLVERS:-"sequential-impulse soft-step"}
workers=${WORKERS:-"1 2 4 8"}
printf 'world\tsolver\tworkers\tsleeping\tpendra_ms\tpeer_ms\tratio\tpendra_awake\tpendra_top\tpendra_escaped\tpeer_awake\tpeer_top\tpeer_escaped\tbodies\n' >"$out"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }

echo "Pendra against $peerName, $pairs pairs each, ratio = Pendra / peer"
printf '%-22s %-18s %7s %-8s %10s %10s %7s  %-26s %-26s\n' world solver workers sleeping pendra_ms peer_ms ratio \
    "pendra end (awake/top/out)" "peer end (awake/top/out)"
for world in "$@"; do
  for solver in $solvers; do
   for count in $workers; do
    for sleeping in 0 1; do
        pms=""; qms=""; ratios=""
        i=0
        while [ $i -lt "$pairs" ]; do
            # Alternate which side goes first so that a drift in speed hits both alike.
            if [ $((i % 2)) -eq 0 ]; then
                p=$("$pendra" "$world" $sleeping ${STEPS:-} --solver $solver --workers $count); q=$("$peer" "$world" $sleeping ${STEPS:-} 2>/dev/null | tail -n 1)
            else
                q=$("$peer" "$world" $sleeping ${STEPS:-} 2>/dev/null | tail -n 1); p=$("$pendra" "$world" $sleeping ${STEPS:-} --solver $solver --workers $count)
            fi
            a=$(field "$p" ms_per_step); b=$(field "$q" ms_per_step)
            pms="$pms $a"; qms="$qms $b"
            ratios="$ratios $(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", a / b }')"
            i=$((i + 1))
        done
        mp=$(echo $pms | tr ' ' '\n' | median); mq=$(echo $qms | tr ' ' '\n' | median)
        mr=$(echo $ratios | tr ' ' '\n' | median)
        pend="$(field "$p" awake)/$(field "$p" top)/$(field "$p" escaped)"
        qend="$(field "$q" awake)/$(field "$q" top)/$(field "$q" escaped)"
        label=$([ $sleeping -eq 1 ] && echo on || echo off)
        printf '%-22s %-18s %7s %-8s %10.3f %10.3f %7.3f  %-26s %-26s\n' "$world" "$solver" "$count" "$label" "$mp" "$mq" "$mr" "$pend" "$qend"
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$world" "$solver" "$count" "$label" "$mp" "$mq" "$mr" \
            "$(field "$p" awake)" "$(field "$p" top)" "$(field "$p" escaped)" \
            "$(field "$q" awake)" "$(field "$q" top)" "$(field "$q" escaped)" "$(field "$p" bodies)" >>"$out"
    done
done
   done
  done
