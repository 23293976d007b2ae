#!/bin/bash
# Builds the Windows installer from the configured zrv.wxs: a stripped copy of the executable and
# the icon beside it, wixl, then the database code page set to UTF-8 and the Chinese texts of the
# .wxs (product name, shortcut name, downgrade message) written into their rows, which wixl leaves
# empty.
# Usage: make-msi.sh WXS EXE ICON STRIP OUTPUT
set -euo pipefail
wxs="$1" exe="$2" icon="$3" strip="$4" output="$5"

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
"$strip" -o "$stage/zrv.exe" "$exe"
cp "$icon" "$stage/zrv.ico"
cp "$wxs" "$stage/zrv.wxs"
(cd "$stage" && wixl -a x64 -o zrv.msi zrv.wxs)

# attribute_of ELEMENT ATTRIBUTE: the attribute as written on the element's first line in the .wxs
attribute_of() { sed -n "s/.*<$1 [^>]*$2=\"\\([^\"]*\\)\".*/\\1/p" "$wxs" | head -n1; }
product_name="$(attribute_of Product Name)"
shortcut_name="$(attribute_of Shortcut Name)"
downgrade="$(attribute_of MajorUpgrade DowngradeErrorMessage)"
[[ -n "$product_name" && -n "$shortcut_name" && -n "$downgrade" ]] ||
    { echo "make-msi.sh: texts not found in $wxs" >&2; exit 1; }

printf '\r\n\r\n65001\t_ForceCodepage\r\n' >"$stage/_ForceCodepage.idt"
msibuild "$stage/zrv.msi" -i "$stage/_ForceCodepage.idt"
# A shortcut's file name is SHORT|LONG; the short one for file systems without long names.
msibuild "$stage/zrv.msi" \
    -q "UPDATE \`Property\` SET \`Value\` = '$product_name' WHERE \`Property\` = 'ProductName'" \
    -q "UPDATE \`Shortcut\` SET \`Name\` = 'zrv.lnk|$shortcut_name' WHERE \`Shortcut\` = 'zrvShortcut'" \
    -q "UPDATE \`LaunchCondition\` SET \`Description\` = '$downgrade' WHERE \`Condition\` = 'NOT WIX_DOWNGRADE_DETECTED'"
mv "$stage/zrv.msi" "$output"
