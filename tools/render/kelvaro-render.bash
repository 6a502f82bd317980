# Bash completion of kelvaro-render: its options, the words that --mode and --wave take, and
# file names after -o.

_kelvaro_render() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # Bash splits --option=value into --option, = and value: a value after the '=' is completed
    # as after --option.
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    case $prev in
    --mode)
        COMPREPLY=($(compgen -W "tone sweep" -- "$cur"))
        return
        ;;
    --wave)
        COMPREPLY=($(compgen -W "sine square triangle" -- "$cur"))
        return
        ;;
    -o | --output)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
        [[ -z $cur || $cur == - ]] && COMPREPLY+=(-)
        return
        ;;
    --freq | --init | --final | --duration | --level | --device)
        COMPREPLY=()
        return
        ;;
    esac

    COMPREPLY=($(compgen -W "--mode --freq --init --final --duration --level --wave --wav --raw
        --full-duration -o --output --play --device --loop --list-devices --help --version" \
        -- "$cur"))
}

complete -F _kelvaro_render kelvaro-render
