# Input filter for Doxygen: makes the // comments of a public header visible to it, line for line.
# - A comment line starting a line becomes a /// line (a documentation comment of what follows).
# - The comment at the top of the header documents the file: "#pragma once" right below it is
#   replaced with "/// \file" so the block attaches to the file instead of the first declaration.
# Line numbers are kept, so Doxygen's warnings point at the real lines.
{
  if ($0 ~ /^#pragma once/ && previous_was_comment && !seen_code) {
    print "/// \\file"
    seen_code = 1
    next
  }
  if ($0 ~ /^[ \t]*\/\/([^\/]|$)/) {
    sub(/\/\//, "///")
    previous_was_comment = 1
    print
    next
  }
  previous_was_comment = 0
  if ($0 !~ /^[ \t]*$/) seen_code = 1
  print
}
