#!/bin/sh
# The package's logrotate file, forced again and again while visits append to the log
# through the game's --log: every visit's line is in the log or in one of its rotations,
# none lost, none doubled.
#
#   visit_log_rotation.sh ZQ-3 SOURCE_DIR WORK_DIR [LOG_DIR GROUP]
#
# With LOG_DIR and GROUP (the installed system: /var/log/korvanth korvanth) the logrotate
# file is used as installed; without them, its log directory and group are replaced by
# WORK_DIR/log and root, so that it runs on a machine where the package is not installed.
set -eu

case $1 in
  /*) game=$1 ;;
  *) game=$(pwd)/$1 ;;
esac
source_dir=$2
work=$3
visits=${VISITS:-200}
# At least this many rotations while the visits go on, and fewer than the eight rotated
# logs that the file keeps.
rotations=3
most_rotations=7

rm -rf "$work"
mkdir -p "$work/game" "$work/node"
if [ $# -ge 5 ]; then
  log_dir=$4
  conf=/etc/logrotate.d/korvanth
else
  log_dir=$work/log
  mkdir -p "$log_dir"
  chmod 2775 "$log_dir"
  conf=$work/logrotate.conf
  sed -e "s|/var/log/korvanth|$log_dir|" -e "s/ korvanth$/ root/" \
    "$source_dir/packaging/maintainer/korvanth.logrotate" >"$conf"
  grep -q "su root root" "$conf"
fi
cp "$source_dir/data/ZQ-3.SCO" "$source_dir/data/ZQ-3.TXT" \
  "$source_dir/packaging/examples/ZQ-3.CFG" "$work/game/"
cp "$source_dir/packaging/examples/DOOR.SYS" "$work/node/"
rm -f "$log_dir/visits.log"*

# The visits, four at a time, each ended at once by the caller's hang-up.
(
  cd "$work/game"
  n=0
  while [ "$n" -lt "$visits" ]; do
    for _ in 1 2 3 4; do
      "$game" --stdio --linger=0 --log "$log_dir/visits.log" --dropfile "$work/node/DOOR.SYS" \
        ZQ-3.CFG </dev/null >/dev/null &
    done
    wait
    n=$((n + 4))
  done
) &
visitors=$!
done_rotations=0
while [ "$done_rotations" -lt "$most_rotations" ] && kill -0 "$visitors" 2>/dev/null; do
  sleep 0.1
  if [ -s "$log_dir/visits.log" ]; then
    logrotate -f -s "$work/logrotate.state" "$conf"
    done_rotations=$((done_rotations + 1))
  fi
done
wait "$visitors"
if [ "$done_rotations" -lt "$rotations" ]; then
  echo "FAIL: the visits ended after $done_rotations rotations of $rotations" >&2
  exit 1
fi

lines=$(for f in "$log_dir"/visits.log*; do gzip -dcf "$f"; done | grep -c 'caller="Dana Caller"')
files=$(ls "$log_dir" | grep -c '^visits\.log')
echo "$visits visits, $done_rotations rotations: $lines lines in $files files"
if [ "$lines" -ne "$visits" ]; then
  echo "FAIL: $visits visits logged $lines lines" >&2
  ls -l "$log_dir" >&2
  exit 1
fi
# The rotations happened while the visits went on: several rotated files, a compressed one
# among them, and the log itself made again by logrotate's create.
if [ "$files" -lt 3 ] || ! ls "$log_dir"/visits.log.*.gz >/dev/null 2>&1; then
  echo "FAIL: the rotations left only:" >&2
  ls -l "$log_dir" >&2
  exit 1
fi
