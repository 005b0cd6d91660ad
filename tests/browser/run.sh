#!/bin/sh
# Runs the browser tests against a build folder: the test files named, or all
# of them. Skipped (77) where Node, Chromium or the tests' node_modules
# (tools/install-deps) are missing.
# Usage: tests/browser/run.sh BUILD_DIR [TEST_FILE...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
shift
for tool in node "${GELVARO_CHROMIUM:-chromium}"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "browser tests: $tool is not installed (tools/install-deps); skipped"
    exit 77
  fi
done
if [ ! -d "$here/node_modules/playwright-core" ]; then
  echo "browser tests: run tools/install-deps for tests/browser/node_modules; skipped"
  exit 77
fi
cd "$here"
[ $# -gt 0 ] || set -- *.test.mjs
GELVARO_BUILD_DIR="$build" exec node --test --test-concurrency=1 --test-timeout=300000 "$@"
