# Runs the fuzz targets of a fuzz tree (ORVO_FUZZ) side by side, as listed in its
# fuzz_targets.tsv (name, program, seed corpus, findings folder).
#
# Each target grows a working corpus of its own under <tree>/corpus/<name> from
# the committed seeds, which it only reads, and leaves what it finds in its
# findings folder, where the Debug test run replays it. A target that finds
# anything fails the run, and its log is shown. Scratch files go to memory where
# the machine has /dev/shm: a body that writes a database syncs it to disk many
# times an input, which would make the target dozens of times slower.

ORVO_FUZZ_FLAGS=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1)

# orvo_fuzz_run <tree> <seconds per target> <targets at once>
orvo_fuzz_run() {
  local tree=$1 seconds=$2 slots=$3
  local -A log_of=() name_of=()
  local failed=() running=0 name program corpus findings pid
  mkdir -p "$tree/logs"
  local scratch_root=$tree scratch
  [ -w /dev/shm ] && scratch_root=/dev/shm
  scratch=$(mktemp -d "$scratch_root/orvo-fuzz.XXXXXX")
  while IFS=$'\t' read -r name program corpus findings; do
    if [ "$running" -ge "$slots" ]; then
      orvo_fuzz_reap name_of log_of failed
      running=$((running - 1))
    fi
    mkdir -p "$tree/corpus/$name" "$findings"
    echo "== fuzz $name (${seconds}s)"
    TMPDIR=$scratch "$program" "${ORVO_FUZZ_FLAGS[@]}" -max_total_time="$seconds" \
      -artifact_prefix="$findings/" "$tree/corpus/$name" "$corpus" \
      >"$tree/logs/$name.log" 2>&1 </dev/null &
    pid=$!
    name_of[$pid]=$name
    log_of[$pid]="$tree/logs/$name.log"
    running=$((running + 1))
  done <"$tree/fuzz_targets.tsv"
  while [ "$running" -gt 0 ]; do
    orvo_fuzz_reap name_of log_of failed
    running=$((running - 1))
  done
  rm -rf "$scratch"
  if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz targets with findings: ${failed[*]} (replayed by ./scripts/test)" >&2
    return 1
  fi
}

# orvo_fuzz_reap <names> <logs> <failed>: waits for one target and reports it.
orvo_fuzz_reap() {
  local -n names=$1 logs=$2 failures=$3
  local pid status=0
  wait -n -p pid || status=$?
  local name=${names[$pid]} log=${logs[$pid]}
  if [ "$status" -eq 0 ]; then
    echo "-- $name: $(grep -m1 '^Done ' "$log" || echo done) $(grep -o 'cov: [0-9]*' "$log" | tail -n1)"
  else
    echo "-- $name FAILED (exit $status); the end of $log:" >&2
    tail -n 60 "$log" >&2
    failures+=("$name")
  fi
}
