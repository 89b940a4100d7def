# The Windows build's zip and setup: scripts/build-windows.sh leaves
# chengye-textbooks-windows-<version>.zip and
# chengye-textbooks-windows-<version>-setup.exe in the build folder.

# What Explorer, the Start menu and the installed-programs list call the
# program and its maker.
set(PRODUCT_NAME "澄页电子教科书下载")
set(PROGRAM_PUBLISHER "chengye-textbooks")

# ship_windows_program(target RESOURCES object-library)
# A program as users get it: with its icon, manifest and version
# (src/win32ui/resources.rc), and without the debug sections that MinGW's
# static libraries bring along (half a megabyte in each program).
function(ship_windows_program target)
  cmake_parse_arguments(PARSE_ARGV 1 SHIP "" "RESOURCES" "")
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${SHIP_RESOURCES}>)
  target_link_options(${target} PRIVATE -s)
endfunction()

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

# windows_readme(out ca-bundle)
# The short Chinese README.txt that ships beside the programs, for a build
# with the certificate bundle `ca-bundle` (or none); its path in `out`.
# Notepad's line ends: configure_file ends the template's lines so, a
# setting's own line end is written as it is.
function(windows_readme out ca_bundle)
  set(CA_NOTE "")
  set(CA_TROUBLE "")
  if(ca_bundle)
    get_filename_component(ca_name "${ca_bundle}" NAME)
    set(CA_NOTE "- ${ca_name}：本程序所连接的服务的证书颁发机构（CA）证书。程序只信任其中的证书，请让它留在程序旁边，不要删除或替换。\r\n")
    set(CA_TROUBLE "，并且 ${ca_name} 还在程序旁边")
  endif()
  set(readme ${CMAKE_CURRENT_BINARY_DIR}/README.txt)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/README.txt.in ${readme} @ONLY NEWLINE_STYLE CRLF)
  set(${out} ${readme} PARENT_SCOPE)
endfunction()

# windows_licence(out)
# The licence as LICENSE.txt, with Notepad's line ends; its path in `out`.
function(windows_licence out)
  set(licence ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${licence} @ONLY NEWLINE_STYLE CRLF)
  set(${out} ${licence} PARENT_SCOPE)
endfunction()

# add_windows_setup(target SETUP file VERSION version FILES file... [DEPENDS ...] [ALL])
# A target that makes the setup SETUP (cmake/PackSetup.cmake,
# data/windows/setup.nsi) of FILES: the window, the companion and what
# ships beside them, in that order of the first two.
find_program(MAKENSIS makensis REQUIRED)
function(add_windows_setup target)
  cmake_parse_arguments(PARSE_ARGV 1 SETUP "ALL" "SETUP;VERSION" "FILES;DEPENDS")
  set(all "")
  if(SETUP_ALL)
    set(all ALL)
  endif()
  string(REPLACE ";" "|" files "${SETUP_FILES}")
  add_custom_target(${target} ${all}
    COMMAND ${CMAKE_COMMAND} -D SETUP=${SETUP_SETUP} -D VERSION=${SETUP_VERSION} "-D FILES=${files}"
            -D WINDOW=chengye-textbooks.exe -D COMPANION=chengye-textbooks-cli.exe
            "-D PRODUCT_NAME=${PRODUCT_NAME}" -D PUBLISHER=${PROGRAM_PUBLISHER} -D HOMEPAGE=${PROJECT_HOMEPAGE_URL}
            -D ICON=${PROJECT_SOURCE_DIR}/data/icons/chengye-textbooks.ico
            -D SIDE_BITMAP=${PROJECT_SOURCE_DIR}/data/windows/setup-side.bmp
            -D SCRIPT=${PROJECT_SOURCE_DIR}/data/windows/setup.nsi -D MAKENSIS=${MAKENSIS}
            -P ${PROJECT_SOURCE_DIR}/cmake/PackSetup.cmake
    DEPENDS ${SETUP_DEPENDS} ${PROJECT_SOURCE_DIR}/data/windows/setup.nsi ${PROJECT_SOURCE_DIR}/cmake/PackSetup.cmake
            ${PROJECT_SOURCE_DIR}/data/windows/setup-side.bmp
    BYPRODUCTS ${SETUP_SETUP}
    COMMENT "Making ${SETUP_SETUP}"
    VERBATIM)
endfunction()
