#!/usr/bin/env bash
# Another user who can write the settings folder, or who planted a symbolic
# link at a settings file, gets nothing written through it: the folder and
# the link are refused with the command that fixes them, and the file the
# link points to stays as it was. The user's own links are still followed.
# Root plays the victim; nobody plays the other user.
#   check-settings-attack.sh PATH-TO-tolvane-cli
set -euo pipefail
cli="$1"
[ "$(id -u)" -eq 0 ] || { echo "runs as root (to act as another user too)"; exit 77; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
fail() { echo "FAIL: $*" >&2; exit 1; }
as_other() { setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; }
# A settings folder of the victim's with the sample session 1 in it.
fresh() {
  rm -rf "$tmp/home"
  mkdir -m 700 "$tmp/home"
  TOLVANE_HOME="$tmp/home" "$cli" init-sample 2>/dev/null
}
# One statement on session 1, recorded in the history; prints what
# tolvane-cli printed (both streams) and keeps its exit status in $rc.
run() {
  set +e
  out="$(printf "SELECT 1;" | env -i PATH=/usr/bin:/bin TOLVANE_HOME="$tmp/home" "$cli" run --session 1 --history 2>&1)"
  rc=$?
  set -e
}
victim="$tmp/victim.txt"
printf 'the victim'"'"'s own file\n' >"$victim"
unchanged() { [ "$(cat "$victim")" = "the victim's own file" ] || fail "$1: the victim's file was written: $(head -c 200 "$victim")"; }

# 1. A folder others may write: refused before anything is read or written,
#    even after the other user has put a link there.
fresh
chmod 777 "$tmp/home"
as_other rm -f "$tmp/home/SQLHistory.Dat"
as_other ln -s "$victim" "$tmp/home/SQLHistory.Dat"
run
[ "$rc" -eq 1 ] || fail "0777 folder: exit $rc: $out"
grep -qF "chmod 700 $tmp/home" <<<"$out" || fail "0777 folder: no chmod named: $out"
unchanged "0777 folder"
# Group-writable alone is refused as well.
fresh
chmod 770 "$tmp/home"
run
[ "$rc" -eq 1 ] && grep -qF "chmod 700 $tmp/home" <<<"$out" || fail "0770 folder: exit $rc: $out"

# 2. A folder another user owns: the chown to run is named.
fresh
chown nobody "$tmp/home"
run
[ "$rc" -eq 1 ] || fail "folder of another user: exit $rc: $out"
grep -qF "chown root $tmp/home" <<<"$out" || fail "folder of another user: no chown named: $out"

# 3. A link of another user's at either settings file in a sound folder (made
#    before the folder was closed, say): never followed, neither for reading
#    nor for writing; the rm to run is named.
for name in SQLHistory.Dat tolvane.ini; do
  fresh
  cp "$tmp/home/$name" "$tmp/keep"
  rm "$tmp/home/$name"
  cp "$tmp/keep" "$victim.$name"
  ln -s "$victim.$name" "$tmp/home/$name"
  chown -h nobody "$tmp/home/$name"
  before="$(md5sum <"$victim.$name")"
  run
  [ "$rc" -eq 1 ] || fail "link of another user at $name: exit $rc: $out"
  grep -qF "rm $tmp/home/$name" <<<"$out" || fail "link at $name: no rm named: $out"
  [ "$(md5sum <"$victim.$name")" = "$before" ] || fail "the file behind the link at $name was written"
  # A link to a file that does not exist yet is not made either.
  rm "$tmp/home/$name"
  ln -s "$tmp/made-by-link" "$tmp/home/$name"
  chown -h nobody "$tmp/home/$name"
  run
  [ ! -e "$tmp/made-by-link" ] || fail "a file was made through the link at $name"
done

# 4. The user's own links (a dotfile repository) are followed: the history
#    is written into the file the link points to and the link stays.
fresh
mkdir -m 700 "$tmp/dotfiles"
mv "$tmp/home/SQLHistory.Dat" "$tmp/dotfiles/SQLHistory.Dat"
ln -s ../dotfiles/SQLHistory.Dat "$tmp/home/SQLHistory.Dat"
mv "$tmp/home/tolvane.ini" "$tmp/dotfiles/tolvane.ini"
ln -s "$tmp/dotfiles/tolvane.ini" "$tmp/home/tolvane.ini"
run
[ "$rc" -eq 0 ] || fail "own links: exit $rc: $out"
[ -L "$tmp/home/SQLHistory.Dat" ] || fail "own link at the history replaced by a file"
grep -q "SELECT 1" "$tmp/dotfiles/SQLHistory.Dat" || fail "history not written through the user's own link"
echo "settings folders and links of other users are refused"
