# Helpers of the table-driven end-to-end scripts, sourced by them: a failure
# report that shows the case's standard output and error, and trimming of the
# cells of a case line.
failures=0
fail() {
  echo "FAIL [$1]: $2" >&2
  echo "  stdout: $(head -c 600 out 2>/dev/null)" >&2
  echo "  stderr: $(head -c 600 err 2>/dev/null)" >&2
  failures=$((failures + 1))
}
trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }
