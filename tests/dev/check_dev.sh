#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# ./dev as a newcomer meets it, in a copy of the clone in a folder named
# "with space ü". Fake apt-get, sudo, dpkg-query and id on the PATH show what
# each command installs and what a refused sudo says; fake cmake, ctest and
# cpack show what it configures and builds. Last, the real asan preset
# configures, builds and runs a test from that folder.
#   check_dev.sh SOURCE_DIR
set -u
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

clone="$work/with space ü"
mkdir -p "$clone"
(cd "$src" && tar --exclude=./build --exclude='./build-*' --exclude=./.git -cf - .) | tar -C "$clone" -xf -

fake="$work/fake"
mkdir -p "$fake"
calls="$work/calls"
# Installed: the packages named in $INSTALLED.
cat >"$fake/dpkg-query" <<'EOF'
#!/bin/sh
for p in $INSTALLED; do [ "$p" = "$3" ] && { printf 'install ok installed'; exit 0; }; done
exit 1
EOF
cat >"$fake/apt-get" <<'EOF'
#!/bin/sh
if [ -n "${APT_LOCKED:-}" ] && [ ! -e "$APT_LOCKED" ]; then
  touch "$APT_LOCKED"
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
echo "apt-get $*" >>"$CALLS"
EOF
cat >"$fake/sudo" <<'EOF'
#!/bin/sh
if [ -n "${SUDO_REFUSED:-}" ]; then
  echo "[sudo] password for alice: " >&2
  echo "alice is not in the sudoers file." >&2
  exit 1
fi
echo "sudo" >>"$CALLS"
exec "$@"
EOF
cat >"$fake/id" <<'EOF'
#!/bin/sh
if [ "$1" = -u ] && [ -n "${FAKE_UID:-}" ]; then echo "$FAKE_UID"; else exec /usr/bin/id "$@"; fi
EOF
cat >"$fake/cmake" <<'EOF'
#!/bin/sh
echo "cmake $*" >>"$CALLS"
if [ "$1" = --preset ]; then
  dir=build; [ "$2" = default ] || dir="build-$2"
  mkdir -p "$dir" && touch "$dir/build.ninja"
fi
EOF
cat >"$fake/ctest" <<'EOF'
#!/bin/sh
echo "ctest $*" >>"$CALLS"
EOF
cat >"$fake/cpack" <<'EOF'
#!/bin/sh
echo "cpack $*" >>"$CALLS"
touch dovetta_1.1.0.0_amd64.deb
EOF
chmod +x "$fake"/*
mkdir -p "$clone/build"
printf '#!/bin/sh\necho "the window opens"\n' >"$clone/build/dovetta"
printf '#!/bin/sh\necho "BM_Event_mean 1 ns"; echo "BM_Event_median 1 ns"; echo "BM_Event_cv 1 %%"\n' >"$clone/build/dovetta_bench"
chmod +x "$clone/build/dovetta" "$clone/build/dovetta_bench"

# Runs ./dev in the copy with the fakes first on the PATH, the calls it made
# in $calls and its output in $out.
out="$work/out"
dev() {
  : >"$calls"
  (cd "$clone" && env PATH="$fake:$PATH" CALLS="$calls" DISPLAY=:99 ./dev "$@") >"$out" 2>&1
}
installs() { grep '^apt-get install' "$calls" | sed 's/.*--no-install-recommends //; s/ -o .*//'; }

build="g++ cmake ninja-build pkg-config qt6-base-dev libgl-dev libquazip1-qt6-dev zlib1g-dev libxml2-dev libexpat1-dev qt6-svg-dev fonts-dejavu-core libkmnkbp-dev"
tests="libgtest-dev desktop-file-utils appstream file dpkg-dev poppler-utils librsvg2-bin libreoffice-writer-nogui python3-uno keyman lintian fonts-liberation2"

# What each command installs on a bare machine, and what it builds.
while read -r cmd expected; do
  INSTALLED="" dev "$cmd" || fail "./dev $cmd: $(cat "$out")"
  [ "$(installs)" = "$(eval echo "$expected")" ] ||
    fail "./dev $cmd installs '$(installs)', not '$(eval echo "$expected")'"
  grep -q '^apt-get update' "$calls" || fail "./dev $cmd installs without apt-get update"
  grep -q "details in $clone/build/dev.log" "$out" || fail "./dev $cmd: the log is not the clone's own: $(cat "$out")"
  rm -rf "$clone/build-asan" "$clone/build-mingw" "$clone/build/build.ninja"
done <<'EOF'
run $build
package $build file dpkg-dev
test $build $tests libbenchmark-dev g++-mingw-w64-x86-64-posix wine64 googletest
bench $build libbenchmark-dev
EOF

# The benchmarks show the medians alone.
INSTALLED="$build libbenchmark-dev" dev bench || fail "./dev bench: $(cat "$out")"
grep -q "_median" "$out" && ! grep -q -E "_(mean|cv) " "$out" || fail "./dev bench prints: $(cat "$out")"

# Nothing missing, nothing installed; the tests are left out of the program's
# build while GoogleTest is not there, and put in once it is.
rm -f "$clone/build/build.ninja"
INSTALLED="$build" dev run || fail "./dev run with all there: $(cat "$out")"
grep -q apt-get "$calls" && fail "./dev run installs what is there"
grep -q '^cmake --preset default -DBUILD_TESTING=OFF$' "$calls" || fail "run configures with: $(grep preset "$calls")"
grep -q '^cmake --build --preset default --target dovetta --target dovetta-cli$' "$calls" ||
  fail "run does not build the program and dovetta-cli: $(cat "$calls")"
grep -q "the window opens" "$out" || fail "run does not start the program: $(cat "$out")"
INSTALLED="$build libgtest-dev" dev run || fail "./dev run with GoogleTest: $(cat "$out")"
grep -q '^cmake --preset default -DBUILD_TESTING=ON$' "$calls" || fail "run with GoogleTest configures with: $(grep preset "$calls")"

# One configure after a change settles: the next run configures no more.
sleep 1
touch "$clone/CMakeLists.txt"
for want in 1 0; do
  INSTALLED="$build libgtest-dev" dev run || fail "./dev run: $(cat "$out")"
  [ "$(grep -c '^cmake --preset' "$calls")" = "$want" ] || fail "configures $(grep -c '^cmake --preset' "$calls") times, not $want"
done

# Another install holding the apt lock is waited for.
APT_LOCKED="$work/locked-once" INSTALLED="" dev run || fail "./dev run with the apt lock held: $(cat "$out")"
grep -q "waiting" "$out" || fail "no word of waiting for the lock: $(cat "$out")"
grep -q '^apt-get install' "$calls" || fail "no install after the lock was freed"

# A user whom sudo refuses sees sudo's reason in the one line.
FAKE_UID=1000 SUDO_REFUSED=1 INSTALLED="" dev run && fail "./dev run exits 0 when sudo refuses"
grep -q "^dev: failed: sudo apt-get update: alice is not in the sudoers file\. (the output is in .*)$" "$out" ||
  fail "sudo's refusal: $(cat "$out")"
FAKE_UID=1000 INSTALLED="" dev run || fail "./dev run through sudo: $(cat "$out")"
[ "$(grep -c '^sudo$' "$calls")" = 2 ] || fail "apt-get ran without sudo: $(cat "$calls")"

# Without dpkg-query and apt-get: a PATH of everything else.
nodeb="$work/nodeb"
mkdir -p "$nodeb"
for f in /usr/bin/* /usr/sbin/*; do
  case ${f##*/} in apt-get | dpkg-query | rsvg-convert | cmake | ctest) ;; *) ln -s "$f" "$nodeb/" 2>/dev/null ;; esac
done
cp "$fake/cmake" "$fake/ctest" "$nodeb/"
pcdir="$work/pc"  # every pkg-config module of the machine but GoogleTest's
mkdir -p "$pcdir"
for d in $(pkg-config --variable pc_path pkg-config | tr : ' '); do
  for f in "$d"/*.pc; do
    [ -e "$f" ] && case ${f##*/} in gtest*) ;; *) ln -sf "$f" "$pcdir/" ;; esac
  done
done
nodeb_dev() {
  : >"$calls"
  (cd "$clone" && env PATH="$nodeb" CALLS="$calls" DISPLAY=:99 "$@") >"$out" 2>&1
}
rm -f "$clone/build/build.ninja"
nodeb_dev env PKG_CONFIG_LIBDIR="$pcdir" ./dev run || fail "./dev run without apt-get, all there: $(cat "$out")"
grep -q '^cmake --preset default -DBUILD_TESTING=OFF$' "$calls" || fail "without apt-get nor GoogleTest, run configures with: $(cat "$calls")"
nodeb_dev env PKG_CONFIG_LIBDIR="$work/none" ./dev test && fail "./dev test without apt-get and with parts missing exits 0"
line=$(grep "no apt-get" "$out") || fail "without apt-get: $(cat "$out")"
for p in qt6-base-dev libgl-dev libquazip1-qt6-dev zlib1g-dev libxml2-dev libexpat1-dev qt6-svg-dev libgtest-dev libbenchmark-dev librsvg2-bin; do
  case " ${line##*: } " in *" $p "*) ;; *) fail "the list without apt-get lacks $p: $line" ;; esac
done
case " ${line##*: } " in *" g++ "* | *" cmake "*) fail "the list without apt-get names what is there: $line" ;; esac

# The real asan preset from the folder with a space and a ü: its sanitizer
# options take the suppression file's path whole.
rm -rf "$clone/build" "$clone/build-asan" "$clone/build-mingw"
cd "$clone" || fail "cd"
cmake --preset asan >"$out" 2>&1 || fail "asan configure: $(cat "$out")"
cmake --build --preset asan --target store_tests >"$out" 2>&1 || fail "asan build: $(tail -n 30 "$out")"
ctest --preset asan -R PositionStore >"$out" 2>&1 || fail "asan tests: $(cat "$out")"
grep -q "Sanitizer: ERROR" "$out" && fail "asan: $(cat "$out")"
grep -q "100% tests passed" "$out" || fail "asan ran no test: $(cat "$out")"
echo ok
