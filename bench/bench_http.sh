#!/usr/bin/env bash
# Requests per second of the page server against nginx, both serving the same
# 151-byte level.html on loopback with keep-alive off, measured with wrk:
# ROUNDS (default 5) rounds of ours, nginx, ours with the GUI thread blocked,
# and the median of the ratios of each round.
# Installs wrk and nginx when missing (bench only; the tests never need them).
#
#   bench/bench_http.sh [build-dir] [seconds] [connections]
set -euo pipefail
BUILD=${1:-build}
SECONDS_RUN=${2:-10}
CONNS=${3:-50}
OUR_PORT=18080
NGINX_PORT=18081

need=()
command -v wrk >/dev/null || need+=(wrk)
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || need+=(nginx)
if [ ${#need[@]} -gt 0 ]; then
  apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
fi
NGINX=$(command -v nginx || echo /usr/sbin/nginx)

cmake --build "$BUILD" --target bench_http_server >/dev/null
WORK=$(mktemp -d)
chmod 755 "$WORK" # nginx's workers may run as another user
trap 'kill $(jobs -p) 2>/dev/null || true; [ -f "$WORK/nginx.pid" ] && kill "$(cat "$WORK/nginx.pid")" 2>/dev/null; rm -rf "$WORK"' EXIT
printf '%s' '<?xml version="1.0" encoding="utf-8"?><!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.2//EN" "http://www.wapforum.org/DTD/wml1.2.dtd"><wml>Q:45|L:67</wml>' > "$WORK/level.html"
[ "$(stat -c %s "$WORK/level.html")" = 151 ] || { echo "page is not 151 bytes"; exit 1; }

cat > "$WORK/nginx.conf" <<CONF
worker_processes 1;
pid $WORK/nginx.pid;
error_log $WORK/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_timeout 0;
  server {
    listen 127.0.0.1:$NGINX_PORT;
    root $WORK;
    location / { default_type text/html; rewrite ^ /level.html break; }
  }
}
CONF

run_wrk() { # url -> "requests/s non2xx errors"
  local out
  out=$(wrk -t2 -c"$CONNS" -d"${SECONDS_RUN}s" -H 'Connection: close' "$1")
  local rps non2xx errs
  rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  non2xx=$(awk '/Non-2xx/ {print $NF}' <<<"$out"); non2xx=${non2xx:-0}
  errs=$(awk -F'[ ,]+' '/Socket errors/ {print $4+$6+$8+$10}' <<<"$out"); errs=${errs:-0}
  echo "$rps $non2xx $errs"
}

# Both of ours (GUI free, GUI blocked) and nginx run throughout; each round
# measures the three in turn, and the ratios are taken round by round, so that
# load from elsewhere on the machine moves both sides of a ratio alike.
BLOCKED_PORT=$((OUR_PORT + 2))
"$BUILD/bench_http_server" "$WORK" $OUR_PORT >/dev/null &
"$BUILD/bench_http_server" "$WORK" $BLOCKED_PORT --block-gui >/dev/null &
"$NGINX" -c "$WORK/nginx.conf"
sleep 1
ROUNDS=${ROUNDS:-5}
printf 'wrk -t2 -c%s -d%ss, Connection: close, 151-byte level.html, %s rounds\n' "$CONNS" "$SECONDS_RUN" "$ROUNDS"
printf '  %-5s %12s %12s %12s %8s %8s %s\n' round ours blocked nginx ratio blocked "non-2xx/errors"
ratios=() blockedRatios=()
for round in $(seq "$ROUNDS"); do
  read -r ours ours_bad ours_err <<<"$(run_wrk http://127.0.0.1:$OUR_PORT/)"
  read -r ngx ngx_bad ngx_err <<<"$(run_wrk http://127.0.0.1:$NGINX_PORT/)"
  read -r blocked blocked_bad blocked_err <<<"$(run_wrk http://127.0.0.1:$BLOCKED_PORT/)"
  r=$(awk -v a="$ours" -v n="$ngx" 'BEGIN { printf "%.2f", a / n }')
  rb=$(awk -v b="$blocked" -v n="$ngx" 'BEGIN { printf "%.2f", b / n }')
  ratios+=("$r") blockedRatios+=("$rb")
  printf '  %-5s %12s %12s %12s %8s %8s %s\n' "$round" "$ours" "$blocked" "$ngx" "$r" "$rb" \
    "$ours_bad/$ours_err $blocked_bad/$blocked_err $ngx_bad/$ngx_err"
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '  median ratio to nginx: %s (GUI blocked: %s)\n' "$(median "${ratios[@]}")" "$(median "${blockedRatios[@]}")"
