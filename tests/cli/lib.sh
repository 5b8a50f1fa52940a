# Helpers for the command-line tests: run the tool, compare, count.
cli=$1
fixtures=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
passed=0
failed=0

# expect NAME CODE PATTERN -- ARGS...: exit code and a stderr/stdout pattern.
expect() {
  local name=$1 code=$2 pattern=$3
  shift 4
  local out rc
  out=$("$cli" "$@" 2>&1) && rc=0 || rc=$?
  if [ "$rc" -ne "$code" ]; then
    echo "FAIL $name: exit $rc, expected $code; output: $out"
    failed=$((failed + 1))
  elif [ -n "$pattern" ] && ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAIL $name: output does not match /$pattern/: $out"
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
}

# check NAME COMMAND...: a shell condition.
check() {
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else echo "FAIL $name"; failed=$((failed + 1)); fi
}

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
