# The Windows build's zip: scripts/build-windows.sh leaves
# chengye-textbooks-windows-<version>.zip in the build folder.

# add_program_folder_zip(target ZIP file FOLDER name FILES file... [ALL])
# A target that packs FILES (paths or generator expressions, targets' files
# among them) into ZIP as the folder FOLDER (cmake/PackProgramFolder.cmake).
function(add_program_folder_zip target)
  cmake_parse_arguments(PARSE_ARGV 1 PACK "ALL" "ZIP;FOLDER" "FILES;DEPENDS")
  set(all "")
  if(PACK_ALL)
    set(all ALL)
  endif()
  # A list in a command's argument would become several arguments.
  string(REPLACE ";" "|" files "${PACK_FILES}")
  add_custom_target(${target} ${all}
    COMMAND ${CMAKE_COMMAND} -D ZIP=${PACK_ZIP} -D FOLDER=${PACK_FOLDER} "-D FILES=${files}"
            -P ${PROJECT_SOURCE_DIR}/cmake/PackProgramFolder.cmake
    DEPENDS ${PACK_DEPENDS}
    BYPRODUCTS ${PACK_ZIP}
    COMMENT "Packing ${PACK_ZIP}"
    VERBATIM)
endfunction()
