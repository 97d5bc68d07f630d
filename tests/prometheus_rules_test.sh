#!/usr/bin/env bash
# The alerting rules as Prometheus' own tool reads them: valid rules, and the
# alerts they raise on the made-up series of ostrelo_alerts_test.yml.
# Usage: prometheus_rules_test.sh <rules file> <rule tests file>
set -euo pipefail
readonly usage="usage: $0 <rules file> <rule tests file>"
readonly rules=${1:?$usage}
readonly cases=${2:?$usage}
command -v promtool >/dev/null || { echo "promtool is missing; scripts/setup --test installs it (Debian package prometheus)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The tests name the rules file beside them.
cp "$rules" "$work/ostrelo-alerts.yml"
cp "$cases" "$work/ostrelo_alerts_test.yml"
promtool check rules "$work/ostrelo-alerts.yml"
promtool test rules "$work/ostrelo_alerts_test.yml"
