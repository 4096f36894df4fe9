# Sourced by the end-to-end scripts: the ports a headless relay reports on
# standard error, read from the file FILE it went to. The number after the
# last " port " of a line that begins "fixrelay: listening": on the line
# that names JSON for the JSON port, on the other for the relay's own.
#   relay_port FILE; relay_json_port FILE   (print nothing until reported)
relay_port() {
  sed -n '/^fixrelay: listening/{/JSON/!s/.* port \([0-9][0-9]*\).*/\1/p}' "$1" | head -1
}
relay_json_port() {
  sed -n '/^fixrelay: listening.*JSON/s/.* port \([0-9][0-9]*\).*/\1/p' "$1" | head -1
}
