#!/usr/bin/env bash
# Makes Wine able to run the 32-bit DLL: natively where the kernel runs 32-bit programs, otherwise
# under a current qemu-user registered in binfmt_misc.
#   wine_setup.sh prepare   fails, saying so, where Wine cannot run 32-bit programs even then
#   wine_setup.sh qemu      prints the qemu-i386 of the release's backports suite (else the
#                           release's own), installed if missing
set -euo pipefail
# shellcheck source=cmake/run_common.sh
source "$(dirname "$0")/run_common.sh"

# qemu-user runs Wine's 32-bit loader where the kernel cannot run 32-bit programs (some virtual
# machines have IA-32 emulation switched off). From 8.1 on it starts Wine in seconds; 7.2, the
# release's own, takes minutes for each Wine start and 15 to 20 for a new prefix (it is slow with
# the large address-space reservations Wine makes). The release's backports suite has a current
# one, statically linked; only that package is taken from there.
qemu_fast() { # VERSION: whether it is 8.1 or later
  [ -n "$1" ] && printf '%s\n' 8.1 "$1" | sort -V -C
}
# shellcheck source=cmake/wine_env.sh
qemu_version() { (source cmake/wine_env.sh && qemu_version "$1"); }

# The backports suite, in a sources file of its own, from the same archive the machine already
# takes its release from.
enable_backports() {
  local codename=$1 sources=/etc/apt/sources.list.d/varneltiff-backports.sources archive keyring
  [ -f "$sources" ] && return 0
  local lists=() list
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] && lists+=("$list")
  done
  [ ${#lists[@]} -gt 0 ] || return 1
  # deb822 stanzas (URIs: before Suites:) and one-line entries (deb [options] URI suite ...).
  archive=$(awk -v suite="$codename" '
      /^URIs:/ { uri = $2 } /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite) found = uri }
      /^deb / && !found { sub(/^deb +(\[[^]]*\] +)?/, ""); if ($2 == suite) found = $1 }
      END { print found }' "${lists[@]}")
  [ -n "$archive" ] || return 1
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  printf '%s\n' "Types: deb" "URIs: $archive" "Suites: $codename-backports" "Components: main" \
    "Signed-By: $keyring" | as_root tee "$sources" >/dev/null
}

# Prints the qemu-i386 to register: the backports one, else the release's qemu-user-static.
install_qemu() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  if ! qemu_fast "$(qemu_version /usr/bin/qemu-i386)" && [ -n "$codename" ]; then
    echo "== installing qemu-user from $codename-backports (a qemu that starts Wine in seconds)" >&2
    if enable_backports "$codename" && as_root apt-get update -qq >/dev/null 2>&1; then
      DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends \
        -t "$codename-backports" qemu-user >&2 || true
    fi
  fi
  if qemu_fast "$(qemu_version /usr/bin/qemu-i386)"; then
    echo /usr/bin/qemu-i386
    return 0
  fi
  echo "== $codename-backports cannot be had: falling back to the release's qemu-user-static." >&2
  echo "   With it, the Wine stage takes tens of minutes (minutes for each Wine start)." >&2
  if ! dpkg-query -W -f='${Status}' qemu-user-static 2>/dev/null | grep -q 'install ok installed'; then
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends \
      qemu-user-static >&2 || return 1
  fi
  echo /usr/bin/qemu-i386-static
}

# Lets the kernel hand 32-bit programs to a current qemu-user (binfmt_misc, flag F: the
# interpreter is opened once, here), replacing a registration of an older one. Needs root, or
# sudo.
enable_emulated_wine() {
  local binfmt=/proc/sys/fs/binfmt_misc entry=/proc/sys/fs/binfmt_misc/qemu-i386 current qemu
  [ -e $binfmt/register ] || as_root mount -t binfmt_misc binfmt_misc $binfmt
  current=$(sed -n 's/^interpreter //p' $entry 2>/dev/null || true)
  if [ -n "$current" ] && [ "$(head -n 1 $entry)" = enabled ] &&
    qemu_fast "$(qemu_version "$current")"; then
    return 0
  fi
  qemu=$(install_qemu) || return 1
  [ -e $entry ] && { echo -1 | as_root tee $entry >/dev/null; }
  printf '%s' ":qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:$qemu:F" |
    as_root tee $binfmt/register >/dev/null
}

# Makes sure Wine can run the 32-bit DLL: natively where the kernel runs 32-bit programs,
# otherwise under a current qemu-user.
prepare_wine() {
  if [ "$(wine_mode)" != native ]; then
    [ "$(wine_mode)" = none ] &&
      echo "== this kernel cannot run 32-bit programs (IA-32 emulation is off): Wine's 32-bit" \
        "loader runs under qemu-user instead"
    enable_emulated_wine || true
  fi
  [ "$(wine_mode)" != none ] || {
    echo "== Wine cannot run 32-bit programs here, even under qemu-user"
    return 1
  }
  echo "== Wine $(wine --version 2>/dev/null): 32-bit programs run $(wine_how)"
}

case "${1:-}" in
  prepare) prepare_wine ;;
  qemu) install_qemu ;;
  --help) help_text ;;
  *) unknown_verb ;;
esac
