# bash completion for zuv-restore: its options, folders after -o, and
# archives (or, after an archive, an output) elsewhere.
_zuv_restore() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    # bash splits "--output-dir=DIR" at the "=": the value is completed as
    # if it were the next word.
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    case $prev in
        -o | --output-dir)
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
            ;;
        --threads)
            mapfile -t COMPREPLY < <(compgen -W "0 1 2 4 8" -- "$cur")
            return
            ;;
    esac
    # After "--" every word is an archive.
    local k after_options=
    for ((k = 1; k < COMP_CWORD; k++)); do
        [[ ${COMP_WORDS[k]} == -- ]] && after_options=1
    done
    if [[ $cur == -* && -z $after_options ]]; then
        mapfile -t COMPREPLY < <(compgen -W "-t --test -l --list -c --stdout -o --output-dir
            -f --force -q --quiet -v --verbose --threads -h --help -V --version" -- "$cur")
        return
    fi
    # Archives, and folders on the way to them; one reply a line, so that a
    # name with blanks stays whole.
    mapfile -t COMPREPLY < <(compgen -f -X '!*.[zZ][uU][vV]' -- "$cur"; compgen -d -- "$cur")
} &&
    complete -o filenames -F _zuv_restore zuv-restore
