# SPDX-License-Identifier: GPL-3.0-or-later
# Bash completion of kelvaro-render: its options, the words that its choices take, and file names
# after -o (also written -oFILE), each name one word however many blanks it holds.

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
    # The words that complete `cur`, one a line, become the replies one a word.
    local IFS=$'\n'
    local attached=
    if [[ $cur == -o?* ]]; then
        attached=-o prev=-o cur=${cur#-o}
    fi

    case $prev in
    --mode | --wave | --sweep | --noise | --bits | --encoding | --channels | --channel)
        local -A choices=([--mode]="tone sweep noise" [--wave]="sine square triangle"
            [--sweep]="linear log" [--noise]="white pink brown" [--bits]="16 24 32"
            [--encoding]="signed float" [--channels]="1 2" [--channel]="left right both")
        local words=(${choices[$prev]// /$'\n'})
        COMPREPLY=($(compgen -W "${words[*]}" -- "$cur"))
        return
        ;;
    -o | --output)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -P "$attached" -- "$cur"))
        [[ -z $attached && ( -z $cur || $cur == - ) ]] && COMPREPLY+=(-)
        return
        ;;
    --freq | --init | --final | --duration | --level | --device | --seed | --fade | --rate)
        COMPREPLY=()
        return
        ;;
    esac

    local options=(--mode --freq --init --final --duration --level --wave --sweep --noise --seed
        --fade --rate --bits --encoding --channels --channel --block --full-duration --wav --raw
        -o --output --play --device --loop --list-devices -h --help --version)
    COMPREPLY=($(compgen -W "${options[*]}" -- "$cur"))
}

complete -F _kelvaro_render kelvaro-render
