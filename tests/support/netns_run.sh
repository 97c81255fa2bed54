#!/bin/sh
# Runs a command in a private network namespace whose loopback interface is
# up: servers on fixed ports (the connection server's 19700 and 19080) get
# a 127.0.0.1 of their own, so their tests run side by side. Where such a
# namespace is refused (no root, no unshare), the command runs as it is and
# the CTest entries hold a resource lock on the port instead (NetNs.cmake).
#   netns_run.sh <command> [arguments...]
if unshare -n true 2>/dev/null; then
  exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
exec "$@"
