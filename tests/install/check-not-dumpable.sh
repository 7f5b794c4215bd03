#!/usr/bin/env bash
# Both programs hold passwords (tolvane.ini, the history, the connections):
# they are not dumpable. A crash leaves no core file, and another process of
# the same user can read nothing of theirs through /proc. Root plays the user
# as nobody, so that /proc shows what that user would meet.
#   check-not-dumpable.sh PATH-TO-tolvane-cli PATH-TO-tolvane
set -euo pipefail
cli="$(readlink -f "$1")" gui="$(readlink -f "$2")"
[ "$(id -u)" -eq 0 ] || { echo "runs as root (to act as another user)"; exit 77; }
tmp="$(mktemp -d)"
pids=()
trap 'for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done; rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
mkdir -m 700 "$tmp/home" && chown nobody "$tmp/home"
fail() { echo "FAIL: $*" >&2; exit 1; }
user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --
      env -i PATH=/usr/bin:/bin HOME="$tmp/home" TOLVANE_HOME="$tmp/home" QT_QPA_PLATFORM=offscreen)
as_user() { "${user[@]}" "$@"; }
# The process's files in /proc belong to root, not to the user, once it is
# not dumpable; its environment is then closed to the user.
check() {
  local name="$1" pid="$2" exe="$3"
  local deadline=$((SECONDS + 30))
  # Until it runs the program as the user (setpriv has exec'd it) and has
  # had a moment to start.
  until [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$exe" ]; do
    kill -0 "$pid" 2>/dev/null || fail "$name ended early"
    [ $SECONDS -lt $deadline ] || fail "$name did not start"
    sleep 0.1
  done
  sleep 2
  kill -0 "$pid" 2>/dev/null || fail "$name ended early"
  [ "$(stat -c %U "/proc/$pid/status")" = root ] || fail "$name is dumpable (its /proc belongs to $(stat -c %U "/proc/$pid/status"))"
  ! as_user cat "/proc/$pid/environ" >/dev/null 2>&1 || fail "the user can read $name's environment"
}

mkfifo "$tmp/in"
chown nobody "$tmp/in"
cd "$tmp"
# tolvane-cli waiting for its SQL on standard input.
"${user[@]}" "$cli" split <"$tmp/in" >"$tmp/cli.log" 2>&1 &
pids+=($!)
exec 3>"$tmp/in"
check tolvane-cli "${pids[0]}" "$cli"
# A crash: no core file, wherever the system would write one.
if ! grep -q '^|' /proc/sys/kernel/core_pattern; then
  ulimit -c unlimited 2>/dev/null || true
  kill -SEGV "${pids[0]}"
  wait "${pids[0]}" 2>/dev/null || true
  ! ls "$tmp"/core* >/dev/null 2>&1 || fail "tolvane-cli left a core file"
fi
exec 3>&-
# The window.
"${user[@]}" "$gui" >"$tmp/gui.log" 2>&1 &
pids+=($!)
check tolvane "${pids[1]}" "$gui"
echo "neither program is dumpable"
