# shellcheck shell=bash
# Writing the files of the installation and the user's settings so that a stop at any point leaves
# each one whole (sourced): the new text is written out in full beside the file and then takes
# its name. The file beside has a fixed name, so that a later run or uninstall finds what a
# stopped one left there.

# complain TEXT: prints the script's own complaint, for a function to return 1 after.
complain() { echo "${0##*/}: $1" >&2; }

# beside FILE: into kt_beside, the name of the file that is written beside FILE to take its place.
beside() { kt_beside="${1%/*}/.${1##*/}.kestro-theme-new"; }

# write_beside FILE: stdin into a new file beside FILE (kt_beside), with the mode of a new file;
# one that a stopped write left there goes first. On failure nothing is left beside FILE.
write_beside() {
  beside "$1"
  if rm -f -- "$kt_beside" && cat >"$kt_beside"; then return 0; fi
  rm -f -- "$kt_beside"
  return 1
}

# take_place FILE: the file beside FILE takes FILE's place, with FILE's mode when there is a FILE.
take_place() {
  beside "$1"
  { [[ ! -e "$1" ]] || chmod --reference="$1" -- "$kt_beside"; } && mv -fT -- "$kt_beside" "$1"
}

# replace_file FILE: stdin becomes FILE's text, written beside it and then renamed, so that a
# write that fails or stops leaves FILE as it was.
replace_file() {
  write_beside "$1" || return 1
  take_place "$1" && return 0
  rm -f -- "$kt_beside"
  return 1
}
