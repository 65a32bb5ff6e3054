# bash completion for varez. Installed to
# share/bash-completion/completions/varez; to try it: source varez.bash
_varez_commands="show check select deselect add remove rename set edit diff merge import encrypt decrypt rekey keyid key help"

# The options of each command, as 'varez help COMMAND' lists them.
_varez_options() {
  local common="--key-file -q --quiet -h --help"
  local target="--cell --keep-backup $common"
  case "$1" in
    show) echo "--json --text --ignore-integrity $common" ;;
    check) echo "--lenient --ignore-integrity $common" ;;
    select | deselect | remove) echo "$target" ;;
    add) echo "--factory-path --subseries --generic-path --path --vendor --user --obsolete --select $target" ;;
    rename) echo "--part --new-cell $target" ;;
    set) echo "--part --path --generic-path --vendor --subseries --user --no-user --obsolete --no-obsolete $target" ;;
    edit) echo "--new --keep-backup $common" ;;
    diff) echo "$common" ;;
    merge) echo "-o --output --ours --theirs --conflict-markers --name $common" ;;
    import) echo "-o --output --encrypt --plain --keep-backup --no-keep-backup $common" ;;
    encrypt) echo "-o --output $common" ;;
    decrypt) echo "-o --output --ignore-integrity $common" ;;
    rekey) echo "$common" ;;
    keyid) echo "-h --help" ;;
    key) echo "$common" ;;
    "key new") echo "--first $common" ;;
    "key list") echo "$common" ;;
  esac
}

_varez() {
  local cur prev command i
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev="${COMP_WORDS[COMP_CWORD - 1]}"
  command=""
  for ((i = 1; i < COMP_CWORD; i++)); do
    case "${COMP_WORDS[i]}" in
      --key-file) ((i++)) ;;
      -*) ;;
      *) command="${COMP_WORDS[i]}"; break ;;
    esac
  done
  case "$prev" in
    --key-file | -o | --output | --factory-path | --path | --generic-path)
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    --cell | --new-cell | --part | --subseries | --vendor | --name)
      COMPREPLY=()
      return
      ;;
  esac
  if [[ -z "$command" ]]; then
    if [[ "$cur" == -* ]]; then
      COMPREPLY=($(compgen -W "--key-file --quiet -q --help -h --version" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "$_varez_commands" -- "$cur"))
    fi
    return
  fi
  if [[ "$command" == key ]]; then
    local sub=""
    for ((i = i + 1; i < COMP_CWORD; i++)); do
      case "${COMP_WORDS[i]}" in
        --key-file) ((i++)) ;;
        -*) ;;
        *) sub="${COMP_WORDS[i]}"; break ;;
      esac
    done
    if [[ -z "$sub" && "$cur" != -* ]]; then
      COMPREPLY=($(compgen -W "new list" -- "$cur"))
      return
    fi
    [[ -n "$sub" ]] && command="key $sub"
  fi
  if [[ "$command" == help ]]; then
    COMPREPLY=($(compgen -W "$_varez_commands" -- "$cur"))
    return
  fi
  if [[ "$cur" == -* ]]; then
    COMPREPLY=($(compgen -W "$(_varez_options "$command")" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -F _varez varez
