#!/usr/bin/env bash
# Installs whichever packages of scripts/packages.txt (with --tests, of
# scripts/test-packages.txt as well), and of the package names given as
# arguments, are missing; apt is not touched when everything is present.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/packages.txt")
if [[ "${1:-}" == "--tests" ]]; then
  lists+=("$here/test-packages.txt")
  shift
fi
missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done < <(for list in "${lists[@]}"; do cat "$list"; echo; done; printf '%s\n' "$@")
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
