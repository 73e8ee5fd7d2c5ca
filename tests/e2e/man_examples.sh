#!/bin/sh
# Every example of every manual page, as man renders it, does what its page says.
#
#   man_examples.sh MAN_DIR WORK_DIR [PREFIX]
#
# With PREFIX (an install tree of make install) the examples run on that tree: their
# paths of the package's system (/usr/games, /usr/share/korvanth, /var/games/korvanth,
# /var/log/korvanth, and the BBS's own places /home/bbs, /sbbs, /srv) are taken below
# WORK_DIR and PREFIX. Without it they run as written, on a system where the package is
# installed (the end-to-end test's fresh root). An example this script does not know
# fails: a new example needs its check here.
set -eu

man_dir=$1
work=$2
prefix=${3:-}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work/examples"
if [ -n "$prefix" ]; then
  root=$work/root
  bin=$prefix/bin
  share=$prefix/share/korvanth
  PATH=$bin:$PATH
  export PATH
  # The package's game directory and log directory, as its postinst makes them.
  export ZQ3_GAME_DIR="$root/var/games/korvanth"
else
  root=
  bin=/usr/games
  share=/usr/share/korvanth
fi
game_dir=$root/var/games/korvanth
log_dir=$root/var/log/korvanth

# An example's text as the system runs it: the package's paths below the work tree.
mapped() {
  if [ -z "$root" ]; then
    cat
  else
    sed -e "s|/usr/games/|$bin/|g" -e "s|/usr/share/korvanth|$share|g" \
      -e "s|/var/games/korvanth|$game_dir|g" -e "s|/var/log/korvanth|$log_dir|g" \
      -e "s|/home/bbs|$root/home/bbs|g" -e "s|/sbbs/|$root/sbbs/|g" -e "s|/srv/|$root/srv/|g"
  fi
}
# What the game wrote, with the work tree's paths back as the page spells them.
unmapped() {
  if [ -z "$root" ]; then cat; else sed -e "s|$root||g"; fi
}

# A fresh game directory at $1: the shipped files and the example configuration.
game_directory() {
  mkdir -p "$1"
  cp "$share/ZQ-3.SCO" "$share/ZQ-3.TXT" "$share/examples/ZQ-3.CFG" "$1/"
  rm -f "$1/DPERR.LOG"
}
# The sample DOOR.SYS where a node's BBS writes it.
drop_file() {
  mkdir -p "$(dirname "$1")"
  cp "$share/examples/DOOR.SYS" "$1"
}
no_error_log() {
  [ ! -e "$1/DPERR.LOG" ] || fail "$2 wrote DPERR.LOG: $(cat "$1/DPERR.LOG")"
}

# The examples of a page, one file each (N.txt), as man shows them: marker lines are put
# around each .EX block of a copy of the page, which man renders like any other text.
extract() {
  page=$1
  out=$2
  mkdir -p "$out"
  awk '/^\.EX/ { print; print "ZQEXAMPLEBEGIN"; next }
       /^\.EE/ { print "ZQEXAMPLEEND" } { print }' "$page" >"$out/page.6"
  MANWIDTH=200 MAN_KEEP_FORMATTING= man -l "$out/page.6" 2>/dev/null | col -bx >"$out/rendered"
  awk -v dir="$out" '
    /ZQEXAMPLEBEGIN/ { n++; file = dir "/" n ".txt"; printf "" > file; inside = 1; next }
    /ZQEXAMPLEEND/ { inside = 0; close(file); next }
    inside { sub(/^              /, ""); print >> file }' "$out/rendered"
}

# Runs an example's commands with sh in $2 (the commands mapped); its status in $status,
# its standard output in $3.out and standard error in $3.err. The caller on its standard
# input types the bytes of $4 (none when not given) a second after the start and hangs up
# a second later.
run_example() {
  mapped <"$1" >"$3.sh"
  set +e
  (
    sleep 1
    if [ -n "${4:-}" ]; then cat "$4"; fi
    sleep 1
  ) | (cd "$2" && sh "$3.sh" >"$3.out" 2>"$3.err")
  status=$?
  set -e
}

# The game in a terminal of 80 x 25 (tmux) until `$2` shows on it, the keys of $3 sent
# one at a time while it does not.
shows_in_terminal() {
  session=zq-man-$$
  tmux -f /dev/null -L "$session" new-session -d -x 80 -y 25 "sh $1; sleep 30"
  shown=
  for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
    sleep 0.5
    if tmux -L "$session" capture-pane -p | grep -q "$2"; then
      shown=yes
      break
    fi
    tmux -L "$session" send-keys Enter
  done
  tmux -L "$session" capture-pane -p >"$1.screen"
  tmux -L "$session" kill-server
  [ -n "$shown" ] || fail "$(cat "$1") does not show \"$2\":
$(cat "$1.screen")"
}

checked=0
check_example() {
  page=$1
  example=$2
  text=$(cat "$example")
  name=$(basename "$page")
  first=$(head -n 1 "$example")
  here=$work/run
  rm -rf "$here"
  mkdir -p "$here"
  checked=$((checked + 1))
  case "$name:$first" in
    "ZQ-3.6:Korvanth ERROR 53 at line 40 on "*)
      # The record a missing score file leaves, but for its date and time.
      game_directory "$game_dir"
      rm "$game_dir/ZQ-3.SCO"
      drop_file "$root/sbbs/node1/DOOR.SYS"
      printf '\r' >"$here/keys"
      (cd "$game_dir" && "$bin/ZQ-3" --stdio --linger=0 --dropfile "$root/sbbs/node1/DOOR.SYS" \
        ZQ-3.CFG <"$here/keys" >/dev/null 2>"$here/err") || true
      want=$(printf '%s' "$text" | sed 's/on [0-9-]* at [0-9:]*$//')
      got=$(tr -d '\r' <"$game_dir/DPERR.LOG" | sed 's/on [0-9-]* at [0-9:]*$//')
      [ "$got" = "$want" ] || fail "$name: DPERR.LOG holds \"$got\", the page \"$text\""
      printf '%s' "$text" | grep -Eq ' on [0-9]{2}-[0-9]{2}-[0-9]{4} at [0-9]{2}:[0-9]{2}:[0-9]{2}$' ||
        fail "$name: \"$text\" has no date and time as DPERR.LOG writes them"
      ;;
    "ZQ-3.6:ZQ-3: error 53 (file not found) at line 40,"*)
      # The line on standard error for the same failure, in the package's game directory.
      game_directory "$game_dir"
      rm "$game_dir/ZQ-3.SCO"
      drop_file "$root/sbbs/node1/DOOR.SYS"
      printf '\r' >"$here/keys"
      (cd "$game_dir" && "$bin/ZQ-3" --stdio --linger=0 --dropfile "$root/sbbs/node1/DOOR.SYS" \
        ZQ-3.CFG <"$here/keys" >/dev/null 2>"$here/err") || true
      want=$(tr '\n' ' ' <"$example" | sed 's/ *$//; s/: *\([^ ]\)/: \1/g')
      got=$(unmapped <"$here/err" | tr '\n' ' ' | sed 's/ *$//')
      [ "$got" = "$want" ] || fail "$name: standard error is \"$got\", the page \"$want\""
      ;;
    "ZQ-3.6:cd /var/games/korvanth && /usr/games/ZQ-3 --stdio"*)
      # The caller on standard input and output: the title page there, and Enter at its
      # end leads on; then the caller hangs up, a normal end.
      game_directory "$game_dir"
      drop_file "$root/sbbs/node1/DOOR.SYS"
      printf '\r' >"$here/keys"
      run_example "$example" / "$here/ex" "$here/keys"
      [ "$status" -eq 0 ] || fail "$name: $text ended with $status: $(cat "$here/ex.err")"
      grep -q "KORVANTH" "$here/ex.out" || fail "$name: $text sent no title page"
      no_error_log "$game_dir" "$text"
      ;;
    "ZQ-3.6:cd /var/games/korvanth && /usr/games/ZQ-3 ZQ-3.CFG")
      # Line 5 names the drop file, whose COM1: is opened as /dev/ttyS0.
      game_directory "$game_dir"
      printf 'COM1:\r\n2400\r\n8\r\n' >"$game_dir/DOOR.SYS"
      awk 'NR == 5 { printf "DOOR.SYS\r\n"; next } { print }' "$share/examples/ZQ-3.CFG" \
        >"$game_dir/ZQ-3.CFG"
      mapped <"$example" >"$here/ex.sh"
      (timeout -s TERM 5 strace -f -qq -e trace=openat -o "$here/trace" sh "$here/ex.sh" \
        </dev/null >/dev/null 2>&1) || true
      grep -q "DOOR.SYS\"" "$here/trace" || fail "$name: $text did not read line 5's drop file"
      grep -q '"/dev/ttyS0"' "$here/trace" || fail "$name: $text did not open /dev/ttyS0"
      ;;
    "ZQ-3.6:cd /var/games/korvanth && /usr/games/ZQ-3 LOCAL")
      # In the package's directory as it stands, the game comes up to its main menu.
      game_directory "$game_dir"
      mapped <"$example" >"$here/ex.sh"
      shows_in_terminal "$here/ex.sh" "Play Korvanth"
      no_error_log "$game_dir" "$text"
      ;;
    "ZQ-3.6:/usr/games/ZQ-3 --watch=2 /var/games/korvanth")
      # A caller's game on node 2 (DOOR.SYS line 4) in the package's game directory: the
      # watcher shows its screen, the sysop's status line among it, in a terminal of 80 x 25.
      game_directory "$game_dir"
      mkdir -p "$here/node2"
      awk 'NR == 4 { printf "2\r\n"; next } { print }' "$share/examples/DOOR.SYS" \
        >"$here/node2/DOOR.SYS"
      mkfifo "$here/caller"
      (cd "$game_dir" && exec "$bin/ZQ-3" --stdio --linger=0 --dropfile "$here/node2/DOOR.SYS" \
        ZQ-3.CFG <"$here/caller" >/dev/null 2>"$here/err") &
      game=$!
      sleep 60 >"$here/caller" &
      caller=$!
      for _ in 1 2 3 4 5 6 7 8 9 10; do
        [ -S "$game_dir/watch/2-$game" ] && break
        sleep 0.5
      done
      mapped <"$example" >"$here/ex.sh"
      shows_in_terminal "$here/ex.sh" "Korvanth Version"
      # The caller hangs up: the game ends as for a lost carrier and takes its socket along.
      kill "$caller"
      wait "$game" || fail "$name: the watched game ended with $?: $(cat "$here/err")"
      [ ! -e "$game_dir/watch" ] || fail "$name: the game left $game_dir/watch behind"
      no_error_log "$game_dir" "$text"
      ;;
    "zq3-door.6:ZQ-3 --log /var/log/korvanth/visits.log option"*)
      # What the wrapper runs: a stand-in for the game beside a copy of it prints its
      # arguments and directory.
      mkdir -p "$here/bin" "$here/game" "$root/var/log/korvanth"
      cp "$bin/zq3-door" "$here/bin/"
      printf '#!/bin/sh\npwd\nfor w in "$@"; do printf "%%s\\n" "$w"; done\n' >"$here/bin/ZQ-3"
      chmod 755 "$here/bin/ZQ-3"
      : >"$here/game/ZQ-3.CFG"
      (cd "$here" && sed "s|^log_dir=.*|log_dir=$log_dir|" bin/zq3-door >bin/zq3-door.run &&
        sh bin/zq3-door.run --config=game/ZQ-3.CFG --terminal=utf8 node/DOOR.SYS >"$here/args")
      got=$(tail -n +2 "$here/args" | unmapped | tr '\n' ' ' | sed 's/ $//')
      want=$(printf '%s' "$text" | sed "s|^ZQ-3 ||; s|option \.\.\.|--terminal=utf8|;
        s|drop-file|$here/node/DOOR.SYS|" | unmapped)
      [ "$got" = "$want" ] || fail "$name: zq3-door ran \"$got\", the page says \"$want\""
      [ "$(head -n 1 "$here/args")" = "$here/game" ] || fail "$name: not run in the game directory"
      ;;
    "zq3-door.6:zq3-door --terminal=utf8 /usr/share/korvanth/examples/DOOR.SYS")
      # In the package's game directory, a visit for a terminal of today: the screen
      # cleared by an escape sequence, never a form feed, and the main menu's frame (two
      # Enters on) in UTF-8.
      game_directory "$game_dir"
      mkdir -p "$log_dir"
      printf '\r\r' >"$here/keys"
      run_example "$example" "$game_dir" "$here/ex" "$here/keys"
      [ "$status" -eq 0 ] || fail "$name: $text ended with $status: $(cat "$here/ex.err")"
      grep -q "KORVANTH" "$here/ex.out" || fail "$name: $text sent no title page"
      LC_ALL=C grep -q "$(printf '\342\225\220')" "$here/ex.out" || fail "$name: $text sent no UTF-8 frame"
      if LC_ALL=C grep -q "$(printf '\014')" "$here/ex.out" ||
        ! LC_ALL=C grep -q "$(printf '\033\\[2J\033\\[H')" "$here/ex.out"; then
        fail "$name: $text cleared the screen with a form feed"
      fi
      # The wrapper logs into the package's /var/log/korvanth, which only an installed
      # system has.
      if [ -z "$root" ]; then
        grep -q 'caller="Dana Caller"' "$log_dir/visits.log" || fail "$name: $text logged no visit"
      fi
      no_error_log "$game_dir" "$text"
      ;;
    "zq3-door.6:/usr/games/zq3-door --config=/srv/korvanth/ZQ-3.CFG /home/bbs/node1/DOOR.SYS")
      game_directory "$root/srv/korvanth"
      drop_file "$root/home/bbs/node1/DOOR.SYS"
      run_example "$example" / "$here/ex"
      [ "$status" -eq 0 ] || fail "$name: $text ended with $status: $(cat "$here/ex.err")"
      grep -q "KORVANTH" "$here/ex.out" || fail "$name: $text sent no title page"
      no_error_log "$root/srv/korvanth" "$text"
      ;;
    "zqleague.6:systemctl enable --now zqleague@"*)
      # The units it enables are the package's templates, instantiated for the BBS's user.
      units=$(cd "$man_dir/../.." && pwd)/packaging/systemd
      for unit in $(printf '%s' "$text" | sed 's/^systemctl enable --now //'); do
        case $unit in zqleague@*.*) ;; *) fail "$name: enables $unit, no league unit" ;; esac
        template="zqleague@.${unit##*.}"
        [ -f "$units/$template" ] || fail "$name: enables $unit, but the package has no $template"
        grep -q '^User=%i$' "$units/$template" || [ "${unit##*.}" != service ] ||
          fail "$name: $template does not run as its instance's user"
      done
      ;;
    "zqleague.6:30 4 * * *  zqleague send" | "zqleague.6:"*zqleague*)
      # Crontab lines: five time fields, then zqleague (with -c and its file or without) and a
      # command it takes.
      while read -r m h dom mon dow program command rest; do
        [ -n "$m" ] || continue
        for field in "$m" "$h" "$dom" "$mon" "$dow"; do
          printf '%s' "$field" | grep -Eq '^[0-9*/,-]+$' || fail "$name: \"$field\" is no cron field"
        done
        case $program in zqleague | /usr/games/zqleague) ;; *) fail "$name: runs $program" ;; esac
        if [ "$command" = "-c" ]; then
          command=${rest#* }
          [ "$command" != "$rest" ] || fail "$name: -c without a file and a command"
        fi
        "$bin/zqleague" --help | grep -Eq "^  $command " ||
          fail "$name: zqleague has no command $command"
      done <"$example"
      ;;
    "zqsetup.6:cd /var/games/korvanth")
      # The scripted set-up: status 0, the configuration file and the node script written,
      # and the door command it gives plays node 1's visit.
      mkdir -p "$game_dir"
      rm -f "$game_dir/ZQ-3.CFG" "$game_dir/DOOR5.sh"
      cp "$share/ZQ-3.SCO" "$share/ZQ-3.TXT" "$game_dir/"
      run_example "$example" / "$here/ex"
      [ "$status" -eq 0 ] || fail "$name: the set-up ended with $status: $(cat "$here/ex.err")"
      [ -f "$game_dir/ZQ-3.CFG" ] && [ -x "$game_dir/DOOR5.sh" ] ||
        fail "$name: the set-up wrote no ZQ-3.CFG and executable DOOR5.sh"
      drop_file "$root/home/bbs/node1/DOOR.SYS"
      echo "/var/games/korvanth/DOOR5.sh /home/bbs/node1/DOOR.SYS" >"$here/command"
      grep -q "then $(cat "$here/command")" "$work/examples/$name/rendered" ||
        fail "$name: the page gives another door command"
      mkdir -p "$log_dir"
      run_example "$here/command" / "$here/door"
      [ "$status" -eq 0 ] || fail "$name: the door command ended with $status: $(cat "$here/door.err")"
      grep -q "KORVANTH" "$here/door.out" || fail "$name: the door command sent no title page"
      no_error_log "$game_dir" "the door command"
      ;;
    *)
      fail "$name has an example this test does not know; add its check here:
$text"
      ;;
  esac
}

for page in "$man_dir"/*.6; do
  name=$(basename "$page")
  extract "$page" "$work/examples/$name"
  for example in $(ls "$work/examples/$name"/*.txt 2>/dev/null | sort -V); do
    check_example "$page" "$example"
  done
done
echo "$checked examples checked"
