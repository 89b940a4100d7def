# cmake -D SERVICE_ENV=service.env -D TEMPLATE=BuildSettings.cpp.in
#       -D OUTPUT=settings.cpp -P SampleServiceSettings.cmake
#
# The build settings of a program made for the running sample service, as
# scripts/build-windows.sh would make it with -DCATALOGUE_HOST,
# -DRESOURCE_HOST and -DCA_BUNDLE: its host, and its authority by the name
# the file has beside the program.
file(STRINGS "${SERVICE_ENV}" host REGEX "^HOST=")
string(REGEX REPLACE "^HOST=" "" host "${host}")
if(host STREQUAL "")
  message(FATAL_ERROR "${SERVICE_ENV} names no host")
endif()
set(CATALOGUE_HOST ${host})
set(RESOURCE_HOST ${host})
set(CA_BUNDLE ca.pem)
set(SERVICE_BESIDE_PROGRAM false)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
