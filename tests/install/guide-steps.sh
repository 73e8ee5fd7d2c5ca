#!/bin/sh
# The sysop's guide followed on a fresh Debian, as root and then as the BBS's user: run
# inside the root that tests/install/run made, as root, with the package at $1. Each step
# is the guide's own command; what it must have done is checked after it.
#
#   guide-steps.sh /tmp/korvanth.deb
set -eu

deb=$1
export DEBIAN_FRONTEND=noninteractive

step() { echo "== $*"; }
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# As the BBS's user, in a login shell: its PATH (with /usr/games) and its groups.
as_bbs() { su - bbs -c "$1"; }

# The caller's terminal: a tmux session of the BBS's user, 80 x 25, that the test types
# into and reads.
tmux_bbs() { as_bbs "tmux -f /dev/null -L caller $*"; }
shows() {
  for _ in $(seq 1 60); do
    if tmux_bbs "capture-pane -p -t caller" | grep -qF "$1"; then return 0; fi
    sleep 0.5
  done
  tmux_bbs "capture-pane -p -t caller" >&2 || true
  fail "the caller never saw \"$1\""
}
types() { tmux_bbs "send-keys -t caller $1"; }

step "the BBS's user exists, as on any BBS"
useradd -m -s /bin/sh bbs
as_bbs "mkdir -p /home/bbs/node1 /home/bbs/bulletins"

step "as root: apt-get install ./korvanth.deb"
apt-get install -y -q "$deb" >/tmp/install.log 2>&1 || {
  cat /tmp/install.log
  fail "apt-get install of the package"
}
getent group korvanth >/dev/null || fail "no group korvanth"
[ "$(stat -c '%a %U %G' /var/games/korvanth)" = "2775 root korvanth" ] ||
  fail "/var/games/korvanth is $(stat -c '%a %U %G' /var/games/korvanth)"
[ "$(stat -c '%a %U %G' /var/log/korvanth)" = "2775 root korvanth" ] ||
  fail "/var/log/korvanth is $(stat -c '%a %U %G' /var/log/korvanth)"
for program in ZQ-3 zqsetup zqleague zq3-door; do
  [ "$(stat -c '%a %U %G' /usr/games/$program)" = "755 root root" ] ||
    fail "/usr/games/$program is $(stat -c '%a %U %G' /usr/games/$program)"
done
cmp /usr/share/korvanth/ZQ-3.SCO /var/games/korvanth/ZQ-3.SCO || fail "no fresh ZQ-3.SCO"

step "as root: usermod -a -G korvanth bbs"
usermod -a -G korvanth bbs
as_bbs "id -nG" | grep -qw korvanth || fail "bbs is not in the group korvanth"

step "as bbs: cd /var/games/korvanth && zqsetup (the answers of zqsetup(6))"
as_bbs "cd /var/games/korvanth && printf '%s\n' '' 3 'My BBS' Erika Tester /home/bbs/node1 N \
  /home/bbs/bulletins korvanth Y '' Y 5 '' /var/games/korvanth '' /home/bbs bbs Y '' '' '' |
  zqsetup"
[ -f /var/games/korvanth/ZQ-3.CFG ] && [ -x /var/games/korvanth/DOOR5.sh ] ||
  fail "zqsetup wrote no ZQ-3.CFG and DOOR5.sh"
grep -q "'/usr/games/zq3-door' --config='/var/games/korvanth/ZQ-3.CFG'" \
  /var/games/korvanth/DOOR5.sh || fail "DOOR5.sh runs: $(tail -n 1 /var/games/korvanth/DOOR5.sh)"

step "as bbs: zq3-door --terminal=utf8 /usr/share/korvanth/examples/DOOR.SYS (and quit)"
tmux_bbs "new-session -d -x 80 -y 25 -s caller -c /var/games/korvanth \
  'zq3-door --terminal=utf8 /usr/share/korvanth/examples/DOOR.SYS; echo status \$?; sleep 600'"
shows "KORVANTH"
types Enter
shows "good luck playing Korvanth"
types Enter
shows "Enter your selection"
types "4 Enter"
shows "Do you really want to quit"
types "y Enter"
shows "status 0"
tmux_bbs "kill-server"
grep -q 'caller="Dana Caller" points=0 end=quit' /var/log/korvanth/visits.log ||
  fail "the visit was not logged: $(cat /var/log/korvanth/visits.log)"

step "as bbs: the BBS's door command, DOOR5.sh with node 1's drop file; the package upgraded mid-game"
sed 's/^Dana Caller\r$/Erika Caller\r/' /usr/share/korvanth/examples/DOOR.SYS >/tmp/DOOR.SYS
as_bbs "cp /tmp/DOOR.SYS /home/bbs/node1/DOOR.SYS"
tmux_bbs "new-session -d -x 80 -y 25 -s caller \
  '/var/games/korvanth/DOOR5.sh /home/bbs/node1/DOOR.SYS; echo status \$?; sleep 600'"
shows "KORVANTH"
types Enter
shows "good luck playing Korvanth"
types Enter
shows "Enter your selection"
types "1 Enter"
shows "Select a country."
# The game is under way: the package is installed again over itself.
cp /var/games/korvanth/ZQ-3.SCO /tmp/scores-before
apt-get install -y -q --reinstall "$deb" >/tmp/upgrade.log 2>&1 || {
  cat /tmp/upgrade.log
  fail "the package's second install"
}
cmp /tmp/scores-before /var/games/korvanth/ZQ-3.SCO || fail "the upgrade touched ZQ-3.SCO"
# "Q" at the choice of a country ends the game with it saved.
types "q Enter"
shows "Do you wish to see the scores"
types "n Enter"
shows "Returning to"
types Enter
shows "status 0"
tmux_bbs "kill-server"
grep -q '"Erika Caller"' /var/games/korvanth/ZQ-3.SCO ||
  fail "the game's save did not land: $(cat /var/games/korvanth/ZQ-3.SCO)"
[ -s /home/bbs/bulletins/KORVANTH.BBS ] || fail "no bulletin written"
[ ! -e /var/games/korvanth/DPERR.LOG ] || fail "DPERR.LOG: $(cat /var/games/korvanth/DPERR.LOG)"

step "the visit log rotated by logrotate -f while visits append"
/tests/visit_log_rotation.sh /usr/games/ZQ-3 /source /tmp/rotation /var/log/korvanth korvanth

step "every manual page's examples, as written, on the installed system"
# With a user's PATH, which has /usr/games (root's has not: the pages name the programs as
# a user types them).
PATH=/usr/local/games:/usr/games:$PATH /tests/man_examples.sh /source/docs/man /tmp/man_examples

step "apt-get purge korvanth removes the game directory and the log's"
apt-get purge -y -q korvanth >/tmp/purge.log 2>&1 || {
  cat /tmp/purge.log
  fail "apt-get purge"
}
[ ! -e /var/games/korvanth ] && [ ! -e /var/log/korvanth ] || fail "purge left /var/games/korvanth"
echo "all the guide's steps did what it says"
