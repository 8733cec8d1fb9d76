#!/usr/bin/env bash
# Builds the plug-in, installs the VST3 bundle into ~/.vst3 and starts the standalone app.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"

artefacts="$root/build/Tavolin_artefacts/Release"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Tavolin.vst3"
cp -r "$artefacts/VST3/Tavolin.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Tavolin.vst3"

exec "$artefacts/Standalone/Tavolin"
