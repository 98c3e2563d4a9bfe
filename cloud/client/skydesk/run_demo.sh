#!/usr/bin/env bash
# Builds skydesk, the modules it loads (the sync-folder engine skysync, placed with its HTTP
# library in "Pockle" beside the program, as Install lays them out), the programs the README
# names beside it (Install, the file-manager host with skyshell, skyshellext and skybar, the
# tour skyintro) and the cloud service stand-in, starts the stand-in on a free loopback port
# (its data in the suite's data folder, "skydesk-demo"), makes the demo account on the first
# start, writes the client's server settings ("sync.ini": the login host and the update host)
# beside the program and starts skydesk. The stand-in stops when skydesk ends. Log in with the
# account "10001" and the
# password "demo" (or SKYDESK_DEMO_PASSWORD when the account is first made).
#
#   cloud/client/skydesk/run_demo.sh [arguments for skydesk]
#
# SUITE_BUILD_DIR picks the build folder (default build/release), SUITE_JOBS the build's jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
dir=${SUITE_BUILD_DIR:-$root/build/release}
jobs=${SUITE_JOBS:-$(nproc)}
mkdir -p "$dir"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUITE_BUILD_TESTS=OFF -DSUITE_BUILD_BENCH=OFF \
    > "$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; exit 1; }
fi
cmake --build "$dir" -j "$jobs" --target skydesk cloudservice skysync VexaNetUL \
  Install explorer skyshell skyshellext skybar skyintro skyintro_files
# skydesk offers the sync folder (its tile, settings and selective sync) only with skysync in
# "Pockle" below its own folder; copied on every run so that it is never older than the build.
mkdir -p "$dir/bin/Pockle"
for module in skysync.so VexaNetUL.so; do
  cp -f "$dir/bin/$module" "$dir/bin/Pockle/$module"
done

data_home=${SUITE_DATA_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}}
demo="$data_home/skydesk-demo"
mkdir -p "$demo/cloudservice"
chmod 700 "$demo"
account=10001
password=${SKYDESK_DEMO_PASSWORD:-demo}

# The admin token lives for this run only; the stand-in answers its admin requests on
# loopback alone.
export CLOUDSERVICE_ADMIN_TOKEN
CLOUDSERVICE_ADMIN_TOKEN=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
out=$(mktemp "$demo/cloudservice.XXXXXX.log")
# The stand-in ends when its standard input closes: this script holds the pipe open.
exec 3> >("$dir/bin/cloudservice" --listen 127.0.0.1:0 --data "$demo/cloudservice" --stop-on-stdin-eof > "$out" 2>&1)
stop() {
  exec 3>&-
  rm -f "$out"
}
trap stop EXIT
url=""
for _ in $(seq 1 100); do
  url=$(sed -n 's/^listening //p' "$out" | head -n 1)
  [ -n "$url" ] && break
  sleep 0.1
done
if [ -z "$url" ]; then
  echo "run_demo: the cloud service stand-in did not start:" >&2
  cat "$out" >&2
  exit 1
fi
hostport=${url#http://}

if [ ! -f "$demo/account-made" ]; then
  if curl -fsS -H "X-Admin-Token: $CLOUDSERVICE_ADMIN_TOKEN" --data-urlencode "qid=$account" \
       --data-urlencode "password=$password" "$url/admin/account" | grep -q 'errno="0"'; then
    touch "$demo/account-made"
  else
    echo "run_demo: the demo account could not be made" >&2
    exit 1
  fi
fi

# The stand-in keeps shared groups only while it runs: each start offers two hot groups, one
# of which the demo account belongs to, so the groups tab has a home page and a group to open.
admin_group() {
  curl -fsS -H "X-Admin-Token: $CLOUDSERVICE_ADMIN_TOKEN" "$@" > /dev/null ||
    echo "run_demo: a demo group could not be made" >&2
}
admin_group --data-urlencode "gid=201" --data-urlencode "name=摄影爱好者" --data-urlencode "creator=10002" \
  --data-urlencode "code=c201" --data-urlencode "hot=1" --data-urlencode "remark=拍照交流" "$url/admin/group"
admin_group --data-urlencode "gid=201" --data-urlencode "qid=$account" --data-urlencode "role=5" "$url/admin/group_member"
admin_group --data-urlencode "gid=202" --data-urlencode "name=自驾游" --data-urlencode "creator=10002" \
  --data-urlencode "code=c202" --data-urlencode "hot=1" --data-urlencode "remark=路线分享" "$url/admin/group"

# SKYDESK_DEMO_AD_TEXT (and SKYDESK_DEMO_AD_URL) make the stand-in offer a promotion in its
# client configuration, which the main window shows below the net-disk tab.
if [ -n "${SKYDESK_DEMO_AD_TEXT:-}" ]; then
  curl -fsS -H "X-Admin-Token: $CLOUDSERVICE_ADMIN_TOKEN" --data-urlencode "ad_desc=$SKYDESK_DEMO_AD_TEXT" \
    --data-urlencode "ad_url=${SKYDESK_DEMO_AD_URL:-}" "$url/admin/config" > /dev/null
fi

printf '[server]\nlogin=%s\ngapi=%s\naccount=%s\nupdate=%s\n' "$hostport" "$hostport" "$hostport" "$url" > "$dir/bin/sync.ini"
# The speed test's targets (a UTF-16 list, as the client reads it): the stand-in's sink and
# its sized download.
printf '; the cloud service stand-in only\r\n[ulspeed]\r\nstand-in|%s/speedtest/upload\r\n[dlspeed]\r\nstand-in|%s/speedtest/download?size=268435456\r\n' "$url" "$url" \
  | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } > "$dir/bin/NetTest.ini"
echo "run_demo: cloud service stand-in at $url; log in as $account"
# As root skydesk starts itself once more and the first process ends at once; started as
# that second process it runs here until the user quits, and the stand-in with it.
restart=()
[ "$(id -u)" -eq 0 ] && restart=(/selfrestart)
"$dir/bin/skydesk" "${restart[@]}" "$@"
