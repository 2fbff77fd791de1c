#!/usr/bin/env bash
# Runs the tests of the threaded code (pkunzip's tester, pkzip's pack queue, the directory
# look-ahead, and the tools as zipnav-process runs them) in a ThreadSanitizer build; the
# catalogue's browser test (no threads of ours) is left to the main run. The first
# report stops the process that made it, so the test that ran it fails.
#   scripts/tsan-tests.sh BUILD [CTEST OPTION...]
set -euo pipefail
build=$1
shift
# GCC 12's ThreadSanitizer cannot lay out its shadow memory when the kernel randomises mmap
# with more bits than 28 (vm.mmap_rnd_bits on newer kernels); setarch -R turns address
# randomisation off for ctest and everything it starts. Where setarch is refused (a
# container without personality), the run goes without it.
launcher=()
if setarch "$(uname -m)" -R true 2>/dev/null; then launcher=(setarch "$(uname -m)" -R); fi
export TSAN_OPTIONS="halt_on_error=1 suppressions=$(cd "$(dirname "$0")" && pwd)/tsan.supp ${TSAN_OPTIONS:-}"
cd "$build"
"${launcher[@]}" ctest --output-on-failure --no-tests=error --timeout 600 -R '^(tools/(pkzip|pkunzip|pkzipfix|ziplib|toolcli|process)|platform/dos)\.' -E 'InABrowser' "$@"
