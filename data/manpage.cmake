# Writes the manual page of quarnel-cli with help2man, from the program's own
# --help and --version. Where its help lists subcommands that have a --help of
# their own, those texts follow in a COMMANDS section, so that the page holds
# every option the program knows.
#
# cmake -DHELP2MAN=<path> -DPROGRAM=<path> -DINCLUDE=<h2m file> -DOUTPUT=<page> -P manpage.cmake

function(run_help out)
  execute_process(COMMAND ${PROGRAM} ${ARGN} --help
    OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_QUIET)
  if (NOT status EQUAL 0)
    set(text "")
  endif ()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

run_help(help)
if (help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help failed")
endif ()

# The names at the start of the indented lines under "Subcommands:".
set(commands)
if (help MATCHES "\nSubcommands:\n((  [^\n]*\n?)+)")
  string(REGEX MATCHALL "(^|\n)  [^ \n]+" names "${CMAKE_MATCH_1}")
  foreach (name IN LISTS names)
    string(STRIP "${name}" name)
    list(APPEND commands ${name})
  endforeach ()
endif ()

file(READ ${INCLUDE} include)
get_filename_component(name ${PROGRAM} NAME)
set(section "")
foreach (command IN LISTS commands)
  run_help(text ${command})
  if (text STREQUAL "" OR text STREQUAL help)
    continue()
  endif ()
  # Shown as it is printed: backslashes and leading dots or quotes escaped.
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(APPEND section ".SS \"${name} ${command}\"\n.nf\n${text}\n.fi\n")
endforeach ()
if (NOT section STREQUAL "")
  string(APPEND include "\n[COMMANDS]\n${section}")
endif ()
file(WRITE ${OUTPUT}.h2m "${include}")

execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1
          "--name=measure, cut and join raw DTS audio streams"
          --include=${OUTPUT}.h2m --output=${OUTPUT} ${PROGRAM}
  COMMAND_ERROR_IS_FATAL ANY)
