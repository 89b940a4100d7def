# cmake -D ZIP=file.zip -D FOLDER=name -D FILES="a|b" -P PackProgramFolder.cmake
#
# Makes ZIP hold one folder, FOLDER, with FILES side by side in it: a
# program folder as users of a Windows program unpack it, whose programs
# keep their books.xl and assets\ beside them.
get_filename_component(zip "${ZIP}" ABSOLUTE)
get_filename_component(staging "${zip}" DIRECTORY)
set(staging "${staging}/${FOLDER}.staging")
file(REMOVE_RECURSE "${staging}")
file(MAKE_DIRECTORY "${staging}/${FOLDER}")
string(REPLACE "|" ";" files "${FILES}")
foreach(file IN LISTS files)
  if(NOT file STREQUAL "")
    file(COPY "${file}" DESTINATION "${staging}/${FOLDER}")
  endif()
endforeach()
file(REMOVE "${zip}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${zip}" --format=zip "${FOLDER}"
                WORKING_DIRECTORY "${staging}" RESULT_VARIABLE failed)
file(REMOVE_RECURSE "${staging}")
if(failed)
  message(FATAL_ERROR "could not make ${zip}")
endif()
