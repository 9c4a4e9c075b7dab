#!/bin/busybox sh
# The guest's init (busybox): loads the modules, mounts the host's root
# read-only at /host and runs each scenario of the guest harness in it, with
# vidtv loaded for that scenario's sky. Results go to the serial console as
# "KT PASS name: ..." / "KT FAIL name: ..." lines, then "KT DONE".
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
. /kt.conf
# vidtv asks for its tuner and demodulator by name; they are loaded here.
echo /bin/true >/proc/sys/kernel/modprobe

say() { echo "$*" >/dev/console; }
load_list() { # list [parameters for the last module]
  local last m
  last=$(tail -n 1 "/mods/$1")
  for m in $(cat "/mods/$1"); do
    if [ "$m" = "$last" ]; then
      # shellcheck disable=SC2086
      insmod "/mods/$m.ko" $2 || return 1
    else
      grep -q "^$m " /proc/modules || insmod "/mods/$m.ko" || return 1
    fi
  done
}
unload_vidtv() {
  rmmod dvb_vidtv_bridge 2>/dev/null
  rmmod dvb_vidtv_demod 2>/dev/null
  rmmod dvb_vidtv_tuner 2>/dev/null
  return 0
}
finish() {
  say "KT DONE"
  sync
  # An immediate reboot, which QEMU (-no-reboot) takes as the end: a power-off
  # walks every device, and vidtv leaves one behind when it is unloaded.
  echo b >/proc/sysrq-trigger
}

load_list base.list "" || { say "KT FAIL boot: virtio/9p modules"; finish; }
load_list dvb.list "" || { say "KT FAIL boot: dvb-core modules"; finish; }
# The live page's client talks to the program over the loopback interface.
ifconfig lo 127.0.0.1 up
mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose host /host ||
  { say "KT FAIL boot: cannot mount the host's root"; finish; }
mount -t proc proc /host/proc
mount -t sysfs sys /host/sys
mount -t devtmpfs dev /host/dev
# The guest's scratch space is a tmpfs on the host root's /dev/shm: one over
# /tmp would hide a checkout that lives there.
mkdir -p /host/dev/shm && mount -t tmpfs shm /host/dev/shm
SCRATCH=/dev/shm
mkdir -p /host$SCRATCH/kt /host$SCRATCH/tmp /host$SCRATCH/home
mkdir -m 0700 /host$SCRATCH/runtime

GUEST="$KT_BUILD/orvanta_kernel_guest"
export HOME=$SCRATCH/home TMPDIR=$SCRATCH/tmp LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  XDG_RUNTIME_DIR=$SCRATCH/runtime
harness() { chroot /host "$GUEST" "$@"; }

if [ ! -x "/host$GUEST" ]; then
  say "KT FAIL boot: the harness does not run: /host$GUEST is not there (the host's $KT_BUILD seen through 9p: $(ls -d "/host$KT_BUILD" 2>&1))"
  finish
fi
harness list >/tmp/scenarios 2>/tmp/harness.err ||
  { say "KT FAIL boot: the harness does not run: $(tail -n 3 /tmp/harness.err | tr '\n' ' ')"; finish; }
say "kernel-test: guest up after $(cut -d' ' -f1 /proc/uptime) s, $(wc -l </tmp/scenarios) scenarios"

# Serves the harness's requests for the kernel side until it ends: "load"
# (vidtv with the scenario's sky), "rmmod" (vidtv's bridge module removed, or
# its reference count), "unbind" and "bind" (the bridge's device leaves and
# comes back, as at a USB disconnect). The answer ends in "rc=N".
serve() { # pid parameters
  local action
  while kill -0 "$1" 2>/dev/null; do
    if [ -e /host$SCRATCH/kt/request ]; then
      action=$(cat /host$SCRATCH/kt/request)
      rm -f /host$SCRATCH/kt/request
      case "$action" in
        load) load_list vidtv.list "$2" ;;
        rmmod)
          if rmmod dvb_vidtv_bridge; then echo removed
          else echo "refcnt $(cat /sys/module/dvb_vidtv_bridge/refcnt)"; false; fi ;;
        unbind) echo vidtv.0 >/sys/bus/platform/drivers/vidtv/unbind ;;
        bind) echo vidtv.0 >/sys/bus/platform/drivers/vidtv/bind ;;
        *) false ;;
      esac >/host$SCRATCH/kt/result.tmp 2>&1
      echo "rc=$?" >>/host$SCRATCH/kt/result.tmp
      mv /host$SCRATCH/kt/result.tmp /host$SCRATCH/kt/result
    fi
    usleep 50000
  done
}

# Each line: name|how vidtv comes (loaded, absent; stick: no vidtv, the USB
# host controller and the stick's driver loaded, the harness serving the
# stick; stick-pending: the same for a fault of the library not yet fixed,
# run only with KT_STICK=1)|vidtv_bridge parameters, or for a stick the name
# of its driver's module list (mods/stick-NAME.list)
load_stick() { # name
  [ -e "/tmp/stick-$1.loaded" ] && return 0
  # dvb-usb first, on its own, to take its parameter: no remote control
  # polling, a control transfer every 150 ms for nothing.
  if ! grep -q '^dvb_usb ' /proc/modules; then
    load_list usb.list disable_rc_polling=1 || return 1
  fi
  # The same for dvb-usb-v2's bridges (dvbsky polls every 300 ms).
  if grep -q '^dvb_usb_v2$' "/mods/stick-$1.list" && ! grep -q '^dvb_usb_v2 ' /proc/modules; then
    load_list usb-v2.list disable_rc_polling=1 || return 1
  fi
  load_list "stick-$1.list" "" && touch "/tmp/stick-$1.loaded"
}
while IFS='|' read -r name mode params; do
  [ -n "$name" ] || continue
  if [ -n "$KT_ONLY" ] && ! echo "$name" | grep -qE "$KT_ONLY"; then continue; fi
  [ "$mode" = stick-pending ] && [ -z "$KT_STICK" ] && continue
  rm -f /host$SCRATCH/kt/request /host$SCRATCH/kt/result
  unload_vidtv
  if [ "$mode" = loaded ]; then
    load_list vidtv.list "$params" || { say "KT FAIL $name: vidtv did not load"; continue; }
  fi
  if [ "$mode" = stick ] || [ "$mode" = stick-pending ]; then
    load_stick "$params" || { say "KT FAIL $name: the stick's modules did not load"; continue; }
  fi
  harness run "$name" </dev/null >/dev/console 2>&1 &
  pid=$!
  serve "$pid" "$params"
  wait "$pid"
done </tmp/scenarios
unload_vidtv
finish
