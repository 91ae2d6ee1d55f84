# cmake -DIN=page.1 -DOUT=page.1 -DDATE=... -DVERSION=... -P man_page.cmake
# Writes the man page IN to OUT with the date and version of this build in its .TH line, so an
# installed page always names the version of the program beside it.
file(READ ${IN} page)
string(REGEX MATCH "^\\.TH [^ ]+ [0-9]+ \"[^\"]*\" \"[^\"]*\"" title "${page}")
if(NOT title)
  message(FATAL_ERROR "${IN} does not begin with .TH NAME SECTION \"DATE\" \"SOURCE\"")
endif()
string(REGEX REPLACE "^(\\.TH [^ ]+ [0-9]+) \"[^\"]*\" \"[^\"]*\"" "\\1 \"${DATE}\" \"tamrix ${VERSION}\""
       page "${page}")
file(WRITE ${OUT} "${page}")
