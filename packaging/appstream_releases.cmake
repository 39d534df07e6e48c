# AppStream's release list, read from the package's changelog, its one source:
# for each entry its version, its date and its items. The newest entry must be
# the project's version.
function(pump_appstream_releases changelog out_var)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  file(STRINGS ${changelog} lines)
  set(releases "")
  set(items "")
  set(newest "")
  foreach(line IN LISTS lines)
    string(REPLACE "&" "&amp;" line "${line}")
    string(REPLACE "<" "&lt;" line "${line}")
    string(REPLACE ">" "&gt;" line "${line}")
    if(line MATCHES "^pump-console \\(([^)]+)\\)")
      set(version ${CMAKE_MATCH_1})
      set(items "")
      if(NOT newest)
        set(newest ${version})
      endif()
    elseif(line MATCHES "^  \\* (.*)$")
      if(items)
        string(APPEND items "</li>\n")
      endif()
      string(APPEND items "          <li>${CMAKE_MATCH_1}")
    elseif(line MATCHES "^    (.*)$")
      string(APPEND items " ${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
      set(year ${CMAKE_MATCH_3})
      list(FIND months ${CMAKE_MATCH_2} month)
      math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
      string(LENGTH "${month}" length)
      string(LENGTH "${CMAKE_MATCH_1}" day_length)
      set(day ${CMAKE_MATCH_1})
      if(length EQUAL 1)
        set(month 0${month})
      endif()
      if(day_length EQUAL 1)
        set(day 0${day})
      endif()
      string(APPEND releases
        "    <release version=\"${version}\" date=\"${year}-${month}-${day}\">\n"
        "      <description>\n"
        "        <ul>\n"
        "${items}</li>\n"
        "        </ul>\n"
        "      </description>\n"
        "    </release>\n")
    endif()
  endforeach()
  if(NOT newest STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${changelog}: its newest entry is ${newest}, the project is ${PROJECT_VERSION}")
  endif()
  set(${out_var} "  <releases>\n${releases}  </releases>\n" PARENT_SCOPE)
endfunction()
