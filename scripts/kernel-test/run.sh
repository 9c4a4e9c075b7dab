#!/usr/bin/env bash
# `make test-kernel`: the receiver library and the program against a real
# Linux kernel's DVB core. Debian's kernel image boots under QEMU with the
# virtual DVB driver vidtv, built here out of tree from Debian's kernel source
# package; the guest sees the host's root read-only and runs the guest harness
# built on the host (tests/kernel/), one scenario per process. Each scenario's
# outcome comes back over the serial console as a "KT PASS"/"KT FAIL" line.
#
# Nothing of the kernel's source is kept in the repository: the packages are
# fetched and unpacked under $BUILD/kernel-test each time they are missing.
#
# Environment: BUILD (default build), KT_TIMEOUT (seconds for the guest run,
# default 1200), KT_ONLY (a scenario name pattern, grep -E, for a partial run),
# KT_STICK=1 (also the stick scenarios that show a fault of the library not
# yet fixed; tests/kernel/stick_server.py serves a USB stick to the kernel's
# own driver).
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD=${BUILD:-build}
BUILD_ABS=$(cd "$ROOT" && mkdir -p "$BUILD" && cd "$BUILD" && pwd)
KT=$BUILD_ABS/kernel-test
KT_TIMEOUT=${KT_TIMEOUT:-1200}
mkdir -p "$KT"

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
apt_install() {
  local missing=()
  for p in "$@"; do installed "$p" || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "kernel-test: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}"
}

# One kernel ABI for headers, image and source: the newest
# linux-headers-6.1.0-NN-amd64 whose version also exists for the image and for
# linux-source-6.1.
version_of() { apt-cache show "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1; }
has_version() { apt-cache madison "$1" 2>/dev/null | awk -F'|' '{gsub(/ /,"",$2); print $2}' | grep -qxF "$2"; }
pick_abi() {
  local n v
  for n in $(apt-cache pkgnames linux-headers-6.1.0- 2>/dev/null |
             sed -n 's/^linux-headers-6\.1\.0-\([0-9]*\)-amd64$/\1/p' | sort -rn); do
    v=$(version_of "linux-headers-6.1.0-$n-amd64")
    [ -n "$v" ] || continue
    if has_version "linux-image-6.1.0-$n-amd64" "$v" && has_version linux-source-6.1 "$v"; then
      echo "6.1.0-$n-amd64 $v"
      return 0
    fi
  done
  return 1
}
# A machine whose headers are already installed keeps them when they still match.
if ! pick=$(pick_abi); then
  $SUDO apt-get update -qq
  pick=$(pick_abi) || { echo "kernel-test: no matching linux-headers/image/source-6.1 in apt" >&2; exit 1; }
fi
ABI=${pick% *}
VERSION=${pick#* }
echo "kernel-test: kernel $ABI ($VERSION)"

apt_install qemu-system-x86 busybox-static cpio "linux-headers-$ABI" util-linux binutils

# The image and the source, fetched as packages and unpacked, never installed.
KV=$KT/$ABI
mkdir -p "$KV/debs"
fetch() { # package version
  local f
  f=$(ls "$KV/debs/$1_"*.deb 2>/dev/null | head -1 || true)
  if [ -z "$f" ]; then
    (cd "$KV/debs" && apt-get download -q "$1=$2" >/dev/null 2>&1) ||
      { $SUDO apt-get update -qq && (cd "$KV/debs" && apt-get download -q "$1=$2"); }
  fi
}
fetch "linux-image-$ABI" "$VERSION"
fetch linux-source-6.1 "$VERSION"
if [ ! -f "$KV/image/boot/vmlinuz-$ABI" ]; then
  rm -rf "$KV/image"
  dpkg-deb -x "$KV/debs/linux-image-${ABI}_"*.deb "$KV/image"
fi
VIDTV=$KV/src/linux-source-6.1/drivers/media/test-drivers/vidtv
if [ ! -f "$VIDTV/Makefile" ]; then
  rm -rf "$KV/src" && mkdir -p "$KV/src"
  dpkg-deb --fsys-tarfile "$KV/debs/linux-source-6.1_"*.deb |
    tar -x -O ./usr/src/linux-source-6.1.tar.xz |
    tar -xJ -C "$KV/src" linux-source-6.1/drivers/media/test-drivers/vidtv
fi
if [ ! -f "$VIDTV/dvb-vidtv-bridge.ko" ]; then
  echo "kernel-test: building vidtv"
  make -s -C "/usr/src/linux-headers-$ABI" M="$VIDTV" CONFIG_DVB_VIDTV=m modules -j2 2>&1 |
    grep -v 'Skipping BTF generation' || true
  [ -f "$VIDTV/dvb-vidtv-bridge.ko" ] || { echo "kernel-test: vidtv did not build" >&2; exit 1; }
fi

# The library for real frontends and the guest harness.
echo "kernel-test: building the library and the guest harness"
[ -f "$BUILD_ABS/build.ninja" ] || cmake -S "$ROOT" -B "$BUILD_ABS" -G Ninja
cmake --build "$BUILD_ABS" -j2 --target linuxdvb_receiver orvanta_kernel_guest

# The initramfs: busybox, the modules each with the modules it depends on (in
# load order), the guest's init and its settings.
INITRD=$KT/initrd
rm -rf "$INITRD"
mkdir -p "$INITRD"/{bin,proc,sys,dev,host,tmp,mods}
cp /bin/busybox "$INITRD/bin/busybox"
MODROOT=$KV/image/lib/modules/$ABI/kernel
declare -A modpath=()
while IFS= read -r f; do
  b=$(basename "$f" .ko); modpath[${b//-/_}]=$f
done < <(find "$MODROOT" -name '*.ko')
for f in "$VIDTV"/dvb-vidtv-*.ko; do b=$(basename "$f" .ko); modpath[${b//-/_}]=$f; done
declare -A added=()
order=()
add_module() {
  local name=${1//-/_} deps d
  [ -n "${added[$name]:-}" ] && return 0
  [ -n "${modpath[$name]:-}" ] || { echo "kernel-test: module $name not found" >&2; exit 1; }
  added[$name]=1
  deps=$(objcopy -O binary --only-section=.modinfo "${modpath[$name]}" /dev/stdout |
         tr '\0' '\n' | sed -n 's/^depends=//p' | tr ',' ' ')
  for d in $deps; do add_module "$d"; done
  cp "${modpath[$name]}" "$INITRD/mods/$name.ko"
  order+=("$name")
}
write_list() { # file modules...
  local list=$1; shift
  # Each list whole: a stick's list may name a chip another list has too
  # (ts2020), and either may be the first loaded.
  order=()
  added=()
  for m in "$@"; do add_module "$m"; done
  printf '%s\n' "${order[@]}" >"$INITRD/mods/$list"
}
write_list base.list virtio_pci 9pnet_virtio 9p
write_list dvb.list dvb_core mc
write_list vidtv.list dvb_vidtv_tuner dvb_vidtv_demod dvb_vidtv_bridge
# The USB sticks: the virtual host controller their USB/IP server attaches
# to, and per bridge module (a stick scenario names its list) the module and
# the chips it attaches by symbol (loaded here, as nothing in the guest
# answers a module request). dvb-usb comes first, on its own, to take its
# parameter.
write_list usb.list vhci_hcd dvb_usb
write_list stick-dw2102.list dvb_usb_dw2102 ds3000 ts2020 cx24116 stv0299 dvb_pll
# dvb-usb-v2 on its own too, for its own parameter; the S960's chips are bound
# by dvb_module_probe, whose module request nothing answers.
write_list usb-v2.list dvb_usb_v2
write_list stick-dvbsky.list m88ds3103 ts2020 dvb_usb_v2 dvb_usb_dvbsky
# The firmware the drivers ask for: bytes of the test's own, which the stick's
# model takes whatever they are.
mkdir -p "$INITRD/lib/firmware"
head -c 8192 /dev/zero | tr '\0' '\132' >"$INITRD/lib/firmware/dvb-fe-ds3000.fw"
head -c 2048 /dev/zero | tr '\0' '\245' >"$INITRD/lib/firmware/dvb-usb-s660.fw"
# The DW2104's FX2 code and the cx24116's (about the size of a real one: the
# upload, 16 bytes a control transfer, is part of the first open's time).
head -c 2048 /dev/zero | tr '\0' '\246' >"$INITRD/lib/firmware/dvb-usb-dw2104.fw"
head -c 32768 /dev/zero | tr '\0' '\133' >"$INITRD/lib/firmware/dvb-fe-cx24116.fw"
# The m88ds3103's code (m88ds3103_init: 32 bytes an I2C write on the S960).
head -c 12288 /dev/zero | tr '\0' '\134' >"$INITRD/lib/firmware/dvb-demod-m88ds3103.fw"
# The DW2102's FX2 code (dw2102_properties.firmware; the 2101 would ask for
# dvb-usb-dw2101.fw instead).
head -c 2048 /dev/zero | tr '\0' '\247' >"$INITRD/lib/firmware/dvb-usb-dw2102.fw"
cat >"$INITRD/kt.conf" <<EOF
KT_BUILD=$BUILD_ABS
KT_ONLY='${KT_ONLY:-}'
KT_STICK='${KT_STICK:-}'
EOF
cp "$ROOT/scripts/kernel-test/guest-init.sh" "$INITRD/init"
chmod +x "$INITRD/init"
(cd "$INITRD" && find . | cpio -o -H newc --quiet | gzip -1) >"$KT/initrd.gz"

# The guest run. TCG: KVM is not usable on every machine that runs this.
LOG=$KT/console.log
echo "kernel-test: booting $ABI under QEMU (TCG), log in $LOG"
start=$(date +%s.%N)
set +e
timeout --foreground -k 10 "$KT_TIMEOUT" qemu-system-x86_64 -accel tcg -m 1024 -smp 1 \
  -nographic -no-reboot -nodefaults -serial stdio \
  -kernel "$KV/image/boot/vmlinuz-$ABI" -initrd "$KT/initrd.gz" \
  -append "console=ttyS0 panic=-1 quiet loglevel=4" \
  -virtfs local,path=/,mount_tag=host,security_model=none,readonly=on \
  </dev/null 2>&1 | tr -d '\r' | tee "$LOG" | grep --line-buffered -E '^(KT |kernel-test|\[ *[0-9.]+\] (dvb|vidtv|dvb_frontend|usb|vhci|ds3000|ts2020|cx24116|stv0299|m88ds3103|dvbsky|.*BUG|.*Oops))'
qemu_status=${PIPESTATUS[0]}
set -e
end=$(date +%s.%N)
elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')

passed=$(grep -c '^KT PASS ' "$LOG" || true)
failed=$(grep -c '^KT FAIL ' "$LOG" || true)
echo "kernel-test: guest run ${elapsed} s, $passed passed, $failed failed"
if [ "$qemu_status" -eq 124 ] || [ "$qemu_status" -eq 137 ]; then
  echo "kernel-test: FAILED, the guest did not finish within $KT_TIMEOUT s" >&2
  exit 1
fi
if ! grep -q '^KT DONE' "$LOG"; then
  echo "kernel-test: FAILED, the guest ended before its last scenario (see $LOG)" >&2
  exit 1
fi
if [ "$failed" -ne 0 ] || [ "$passed" -eq 0 ]; then
  echo "kernel-test: FAILED" >&2
  exit 1
fi
echo "kernel-test: all passed"
