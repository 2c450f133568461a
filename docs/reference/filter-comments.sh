#!/bin/sh
# The headers' comments as the reference reads them: a plain comment line
# is a line of description.
exec sed -E 's#^([[:space:]]*)//([[:space:]]|$)#\1///\2#' "$1"
