#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# After the Windows build's suite under Wine: the prefix's
# HKEY_CURRENT_USER\Software holds no key that a test left behind, only
# Wine's own.
# Usage: registrycheck.sh WINE-RUN PREFIX
set -euo pipefail
keys=$("$1" "$2" "" reg query 'HKCU\Software' | tr -d '\r' \
    | sed -n 's/^HKEY_CURRENT_USER\\Software\\//p' | grep -vxE 'Microsoft|Wine|Classes' || true)
if [ -n "$keys" ]; then
    echo "FAIL: the tests left these keys under HKEY_CURRENT_USER\\Software:" $keys >&2
    exit 1
fi
echo "HKEY_CURRENT_USER\\Software holds only Wine's own keys"
