#!/usr/bin/env bash
# Installs the Debian packages a target needs, only those missing, quietly.
#   install-deps.sh build|test|bench|fuzz|package
set -euo pipefail

build=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
       libzip-dev zlib1g-dev libdeflate-dev liblhasa-dev libvterm-dev libasound2-dev)
# screen and tmux carry keys the way users meet them; lintian checks the package; arj and arc
# make fresh archives for our readers to read back.
# chromium opens the web catalogue in its browser tests (driven by playwright-core from npm;
# node and npm come from Debian where the machine has no node of its own).
test=(zip unzip p7zip-full tmux screen mandoc man-db strace python3 dpkg-dev lintian arj arc chromium)
bench=(hyperfine mc less)  # mc and less are the peers of the start-up and viewer benches
fuzz=(clang libclang-rt-14-dev)
package=(dpkg-dev file)  # dpkg-shlibdeps finds the package's dependencies

want=("${build[@]}")
case "${1:-build}" in
  build) ;;
  test) want+=("${test[@]}"); command -v npm >/dev/null || want+=(nodejs npm) ;;
  bench) want+=("${test[@]}" "${bench[@]}"); command -v npm >/dev/null || want+=(nodejs npm) ;;
  fuzz) want+=("${fuzz[@]}") ;;
  package) want+=("${package[@]}") ;;
  *) echo "install-deps.sh: unknown target $1" >&2; exit 2 ;;
esac

missing=()
for pkg in "${want[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null; then sudo=(sudo); else
    echo "Missing Debian packages (run as root to install): ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq >/dev/null
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
