#!/bin/sh
# Runs a command on the X display that xvfb-run opened, with openbox as the
# window manager, so that windows get their frames and title bars as on a
# desktop (a screen picture shows them). Waits at most 10 s for openbox to
# start and ends it afterwards; the exit status is the command's.
#   xvfb-run -a with_wm.sh guikit_shots --only kit --out /tmp/shots
set -u
dir=$(mktemp -d) || exit 1
openbox --sm-disable --startup "touch $dir/ready" >"$dir/openbox.log" 2>&1 &
wm=$!
i=0
while [ ! -e "$dir/ready" ] && [ $i -lt 100 ] && kill -0 $wm 2>/dev/null; do
  sleep 0.1
  i=$((i + 1))
done
if [ ! -e "$dir/ready" ]; then
  echo "with_wm.sh: openbox did not start:" >&2
  cat "$dir/openbox.log" >&2
  kill $wm 2>/dev/null
  rm -rf "$dir"
  exit 1
fi
"$@"
rc=$?
kill $wm 2>/dev/null
wait $wm 2>/dev/null
rm -rf "$dir"
exit $rc
