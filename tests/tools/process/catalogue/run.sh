#!/usr/bin/env bash
# The catalogue's browser tests: playwright-core from the lock file into the build folder
# (once; npm ci under a lock, ctest runs tests side by side), then node's test runner.
#   run.sh ZIPNAV_PROCESS NODE_FOLDER FIXTURES
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
node_dir=$2
mkdir -p "$node_dir"
(
  flock 9
  if ! cmp -s "$here/package-lock.json" "$node_dir/package-lock.json" || [ ! -d "$node_dir/node_modules/playwright-core" ]; then
    cp "$here/package.json" "$here/package-lock.json" "$node_dir/"
    (cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
) 9>"$node_dir/.lock"
cp "$here/catalogue.test.mjs" "$node_dir/"
export ZIPNAV_PROCESS=$1 ZIPNAV_FIXTURES=$3 ZIPNAV_CATALOGUE_SOURCE=$here
export CHROMIUM=${CHROMIUM:-$(command -v chromium)}
exec node --test --test-reporter=spec "$node_dir/catalogue.test.mjs"
