# bash completion for yart-rules: its commands, their options and the files each takes.

# Completes file names ending in the extension, and folders to walk into.
_yart_rules_files()
{
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -X "!*.$1" -- "$2") $(compgen -d -- "$2"))
}

_yart_rules()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="info validate new export import refs diff merge book graph rename-ident table
                    update copy help --help --version"
    local lists="Attributes Classes Races Perks Traits SkillGroups Skills Weapons Armors Items
                 CritTables Spells"
    local tables="$lists Classes.Skills Perks.Changes Weapons.Attacks CritTables.Events
                  Spells.Demands"

    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi
    local command=${COMP_WORDS[1]}

    case $prev in
    --format)
        if [[ $command == graph ]]; then
            COMPREPLY=($(compgen -W "text json dot" -- "$cur"))
        elif [[ $command == table ]]; then
            COMPREPLY=($(compgen -W "csv xlsx" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "text json" -- "$cur"))
        fi
        return
        ;;
    --separator)
        COMPREPLY=($(compgen -W ", ; tab" -- "$cur"))
        return
        ;;
    --deps)
        COMPREPLY=($(compgen -W "copy clear" -- "$cur"))
        return
        ;;
    -o)
        local IFS=$'\n'
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    esac

    # Which argument is being typed: the words before it, less options and their values.
    local i arg=0 options_end=0
    for ((i = 2; i < COMP_CWORD; i++)); do
        if ((options_end)); then
            arg=$((arg + 1))
            continue
        fi
        case ${COMP_WORDS[i]} in
        --) options_end=1 ;;
        --format | --separator | --deps | -o | --max-messages) i=$((i + 1)) ;; # the option's value
        -*) ;;
        *) arg=$((arg + 1)) ;;
        esac
    done

    if [[ $cur == -* ]] && ((!options_end)); then
        local options=""
        case $command in
        validate) options="--format --max-messages" ;;
        refs | diff | graph) options="--format" ;;
        merge | rename-ident) options="--format -o" ;;
        copy) options="--deps --format -o" ;;
        new) options="--kernel" ;;
        export) options="-o --textconv" ;;
        import | book) options="-o" ;;
        table) options="-o --separator --bom --names --format" ;;
        update) options="-o --separator --dry-run --format" ;;
        esac
        COMPREPLY=($(compgen -W "$options --" -- "$cur"))
        return
    fi

    case $command in
    info | validate | export | book | graph)
        ((arg == 0)) && _yart_rules_files rules "$cur"
        ;;
    diff)
        ((arg < 2)) && _yart_rules_files rules "$cur"
        ;;
    merge)
        ((arg < 3)) && _yart_rules_files rules "$cur"
        ;;
    copy)
        if ((arg < 2)); then
            _yart_rules_files rules "$cur"
        else
            # An item, LIST:CODE: the list and its colon.
            compopt -o nospace 2>/dev/null
            COMPREPLY=($(compgen -W "${lists//$'\n'/ }" -S : -- "$cur"))
        fi
        ;;
    import)
        ((arg == 0)) && _yart_rules_files json "$cur"
        ;;
    new)
        if ((arg == 0)); then
            local IFS=$'\n'
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
        fi
        ;;
    table)
        case $arg in
        0) _yart_rules_files rules "$cur" ;;
        1) COMPREPLY=($(compgen -W "$tables" -- "$cur")) ;;
        esac
        ;;
    update)
        case $arg in
        0) _yart_rules_files rules "$cur" ;;
        1) COMPREPLY=($(compgen -W "$tables" -- "$cur")) ;;
        2)
            local IFS=$'\n'
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -X '!*.csv' -- "$cur") $(compgen -f -X '!*.xlsx' -- "$cur")
                $(compgen -d -- "$cur"))
            ;;
        esac
        ;;
    refs)
        case $arg in
        0) _yart_rules_files rules "$cur" ;;
        1) COMPREPLY=($(compgen -W "$lists" -- "$cur")) ;;
        esac
        ;;
    rename-ident)
        case $arg in
        0) _yart_rules_files rules "$cur" ;;
        1) COMPREPLY=($(compgen -W "Attributes Skills" -- "$cur")) ;;
        esac
        ;;
    esac
    return 0
}

complete -F _yart_rules yart-rules
