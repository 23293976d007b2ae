#!/bin/bash
# Builds the Windows installer from the configured zrv.wxs: stripped copies of the two executables,
# the icon and the other FILEs it names (Asio's copyright file) beside it, wixl, then the database
# code page set to UTF-8 and the Chinese texts of the .wxs (product name, shortcut name, downgrade
# message) written into their rows, which wixl leaves empty, and the PATH entry for zrv-cli added,
# which wixl cannot write.
# Usage: make-msi.sh WXS EXE CLI_EXE ICON STRIP OUTPUT [FILE...]
set -euo pipefail
wxs="$1" exe="$2" cli_exe="$3" icon="$4" strip="$5" output="$6"
files=("${@:7}")

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
"$strip" -o "$stage/zrv.exe" "$exe"
"$strip" -o "$stage/zrv-cli.exe" "$cli_exe"
cp "$icon" "$stage/zrv.ico"
cp "$wxs" "$stage/zrv.wxs"
((${#files[@]} == 0)) || cp "${files[@]}" "$stage/"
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

# The install folder at the end of the system PATH (the package installs per machine), so that a
# console finds zrv-cli, as WiX writes <Environment Name="PATH" Value="[INSTALLDIR]" Part="last"
# Action="set" System="yes" Permanent="no"/>: "=" sets it on install, "-" takes it out on
# uninstall, "*" is the system's environment, "[~];" keeps what is there and appends. The two
# standard actions at their standard places write and remove it.
printf '%b\r\n' 'Environment\tName\tValue\tComponent_' 's72\tl255\tL255\ts72' \
    'Environment\tEnvironment' 'PathEntry\t=-*PATH\t[~];[INSTALLDIR]\tCommandLine' \
    >"$stage/Environment.idt"
msibuild "$stage/zrv.msi" -i "$stage/Environment.idt"
msibuild "$stage/zrv.msi" \
    -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('RemoveEnvironmentStrings', 3300)" \
    -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('WriteEnvironmentStrings', 5200)"
mv "$stage/zrv.msi" "$output"
