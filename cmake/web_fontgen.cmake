# The font generator runs during the build, so the browser build compiles it
# for this machine rather than for the browser.
find_program(BRIXEL_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
set(BRIXEL_FONTGEN "${CMAKE_BINARY_DIR}/host/psf_to_cpp")
set(BRIXEL_FONTGEN_INPUTS "")
foreach(source IN LISTS BRIXEL_FONTGEN_SOURCES)
  list(APPEND BRIXEL_FONTGEN_INPUTS "${CMAKE_SOURCE_DIR}/${source}")
endforeach()
add_custom_command(
  OUTPUT "${BRIXEL_FONTGEN}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/host"
  COMMAND "${BRIXEL_HOST_CXX}" -std=c++17 -O2 -o "${BRIXEL_FONTGEN}" ${BRIXEL_FONTGEN_INPUTS} -lz
  DEPENDS ${BRIXEL_FONTGEN_INPUTS}
  COMMENT "Building the font generator for this machine")
