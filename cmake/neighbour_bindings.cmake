# Writes the link-time table of the neighbouring services from the binding
# table of docs/ARCHITECTURE.md (the rows between its two marker comments).
#   cmake -DDOC=docs/ARCHITECTURE.md -DOUT=neighbour_bindings_table.inc -P neighbour_bindings.cmake
# A row: | `service name` | `owner's name` | `header under src/` | form | note |
# where the owner's name may carry the type of the one overload it names
# (`name` as `type`). Forms: real and least are calls, view and record are
# types; bound elsewhere ("camera issue", "front end", "game audio") rows have
# no owner here and appear in the table by name only.
file(READ "${DOC}" text)
string(FIND "${text}" "<!-- neighbour bindings begin -->" begin)
string(FIND "${text}" "<!-- neighbour bindings end -->" end)
if(begin LESS 0 OR end LESS begin)
  message(FATAL_ERROR "neighbour bindings: no markers in ${DOC}")
endif()
math(EXPR length "${end} - ${begin}")
string(SUBSTRING "${text}" ${begin} ${length} section)
# One list element a line: the notes' semicolons are not needed here.
string(REPLACE ";" "," section "${section}")
string(REPLACE "\n" ";" lines "${section}")
set(includes "")
set(rows "")
set(row_count 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^\\| `")
    continue()
  endif()
  if(NOT line MATCHES "^\\| `([^`]+)` \\| ([^|]+) \\| ([^|]+) \\| ([^|]+) \\|")
    message(FATAL_ERROR "neighbour bindings: cannot read the row: ${line}")
  endif()
  set(service "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" owner_cell)
  string(STRIP "${CMAKE_MATCH_3}" file_cell)
  string(STRIP "${CMAKE_MATCH_4}" form)
  math(EXPR row_count "${row_count} + 1")
  if(form STREQUAL "real" OR form STREQUAL "least" OR form STREQUAL "view" OR form STREQUAL "record")
    if(NOT owner_cell MATCHES "^`([^`]+)`( as `([^`]+)`)?$")
      message(FATAL_ERROR "neighbour bindings: no owner in the row of ${service}")
    endif()
    set(owner "${CMAKE_MATCH_1}")
    set(overload "${CMAKE_MATCH_3}")
    if(NOT file_cell MATCHES "^`([^`]+)`$")
      message(FATAL_ERROR "neighbour bindings: no header in the row of ${service}")
    endif()
    list(APPEND includes "#include \"${CMAKE_MATCH_1}\"")
    if(form STREQUAL "view" OR form STREQUAL "record")
      string(APPEND rows "  RECORD(\"${service}\", ${owner}, \"${form}\") \\\n")
    elseif(overload)
      string(APPEND rows "  CALL(\"${service}\", (static_cast<${overload}>(&${owner})), \"${form}\") \\\n")
    else()
      string(APPEND rows "  CALL(\"${service}\", &${owner}, \"${form}\") \\\n")
    endif()
  else()
    string(APPEND rows "  ELSEWHERE(\"${service}\", \"${form}\") \\\n")
  endif()
endforeach()
if(row_count EQUAL 0)
  message(FATAL_ERROR "neighbour bindings: no rows between the markers of ${DOC}")
endif()
list(REMOVE_DUPLICATES includes)
list(JOIN includes "\n" include_text)
file(WRITE "${OUT}"
     "// Written from the binding table of docs/ARCHITECTURE.md; do not edit.\n"
     "#pragma once\n${include_text}\n\n"
     "// CALL(service, owner's address, form), RECORD(service, type, form), ELSEWHERE(service, where).\n"
     "#define NEIGHBOUR_BINDINGS(CALL, RECORD, ELSEWHERE) \\\n${rows}\n")
