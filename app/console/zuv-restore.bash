# bash completion for zuv-restore: its options, folders after -o, and
# archives (or, after an archive, an output) elsewhere.
_zuv_restore() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    case $prev in
        -o | --output-dir)
            COMPREPLY=($(compgen -d -- "$cur"))
            return
            ;;
        --threads)
            COMPREPLY=($(compgen -W "0 1 2 4 8" -- "$cur"))
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "-t --test -l --list -c --stdout -o --output-dir
            -f --force -q --quiet -v --verbose --threads -h --help -V --version" -- "$cur"))
        return
    fi
    # Archives, and folders on the way to them.
    COMPREPLY=($(compgen -f -X '!*.[zZ][uU][vV]' -- "$cur") $(compgen -d -- "$cur"))
} &&
    complete -o filenames -F _zuv_restore zuv-restore
