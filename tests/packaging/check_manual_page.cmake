# Checks that a manual page lists exactly the options of its program's --help: every option that
# starts a line of the help is a tag of the page's OPTIONS section, and the other way round.
#   cmake -DPROGRAM=path -DPAGE=path -P check_manual_page.cmake
foreach(required IN ITEMS PROGRAM PAGE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "set -D${required}=...")
  endif()
endforeach()

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help exited with ${status}")
endif()
string(REGEX MATCHALL "\n  +--[a-z][-a-z]*" help_lines "\n${help}")
set(help_options)
foreach(line IN LISTS help_lines)
  string(REGEX REPLACE "^\n +" "" option "${line}")
  list(APPEND help_options ${option})
endforeach()

# The tag line is the one after each .TP of the OPTIONS section; its first word is the option.
file(READ ${PAGE} page)
string(REPLACE "\\-" "-" page "${page}")
string(REGEX MATCH "\n\\.SH OPTIONS\n.*" options_on "${page}")
string(REGEX REPLACE "^\n\\.SH OPTIONS\n" "" options_on "${options_on}")
string(REGEX REPLACE "\n\\.SH .*" "" options_section "${options_on}")
string(REGEX MATCHALL "\\.TP\n\\.[A-Z]+ --[a-z][-a-z]*" tags "${options_section}")
set(page_options)
foreach(tag IN LISTS tags)
  string(REGEX REPLACE "^.*(--[a-z][-a-z]*)$" "\\1" option "${tag}")
  list(APPEND page_options ${option})
endforeach()

set(missing ${help_options})
list(REMOVE_ITEM missing ${page_options})
set(extra ${page_options})
list(REMOVE_ITEM extra ${help_options})
if(missing OR extra OR NOT help_options)
  message(FATAL_ERROR "${PAGE} and ${PROGRAM} --help disagree.\n"
                      "  in --help only: ${missing}\n  in the page only: ${extra}")
endif()
list(LENGTH help_options count)
message(STATUS "${count} options, the same in --help and the page")
