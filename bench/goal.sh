# Sourced by the bench scripts: one way to print a figure beside its goal.
# Usage: bench_goal VALUE OP LIMIT [UNIT]
#   OP is <= (at most), >= (at least) or < (under); UNIT follows the numbers
#   ("×" by default, "s", " MB"…). Prints "VALUE UNIT (goal OP LIMIT UNIT) met"
#   or "… not met", e.g. "1.07× (goal ≤ 1.15×) met".
# bench_goal_met VALUE OP LIMIT: exit status only (0 met, 1 not met).
bench_goal_met() {
  awk -v v="$1" -v op="$2" -v l="$3" 'BEGIN {
    if (op == "<=") ok = v <= l; else if (op == ">=") ok = v >= l; else if (op == "<") ok = v < l;
    else { print "bench_goal: unknown comparison " op > "/dev/stderr"; exit 2 }
    exit ok ? 0 : 1 }'
}
bench_goal() {
  local value=$1 op=$2 limit=$3 unit=${4-×} sign verdict
  case $op in "<=") sign="≤" ;; ">=") sign="≥" ;; "<") sign="<" ;; *) sign=$op ;; esac
  if bench_goal_met "$value" "$op" "$limit"; then verdict="met"; else verdict="not met"; fi
  printf "%.2f%s (goal %s %s%s) %s" "$value" "$unit" "$sign" "$limit" "$unit" "$verdict"
}
