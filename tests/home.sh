# SPDX-License-Identifier: MIT
# use_home HOME RUNTIME-FOLDER: makes HOME the home of what runs from here,
# with its XDG folders inside it, where a new user's are, and RUNTIME-FOLDER
# its runtime folder. Makes neither.
use_home() {
    export HOME=$1
    export XDG_CONFIG_HOME="$HOME/.config"
    export XDG_DATA_HOME="$HOME/.local/share"
    export XDG_STATE_HOME="$HOME/.local/state"
    export XDG_CACHE_HOME="$HOME/.cache"
    export XDG_RUNTIME_DIR=$2
}
