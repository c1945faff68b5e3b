# Installing the game like any desktop game: its pages in the data folder
# (the binary finds them relative to itself), a launcher, AppStream metadata,
# icons drawn at build time from the game's own cells, and a manual page.

set(BRIXEL_APP_ID ai.brixel.BrixelAI)

add_library(brixel_png STATIC tools/png_writer.cpp)
target_link_libraries(brixel_png PUBLIC ZLIB::ZLIB)

add_executable(make_icon tools/make_icon.cpp)
target_link_libraries(make_icon PRIVATE brixel_game brixel_png)
set(BRIXEL_ICON_DIR "${CMAKE_BINARY_DIR}/icons")
set(BRIXEL_ICON_SIZES 16 32 48 64 128 256)
set(BRIXEL_ICON_FILES "${BRIXEL_ICON_DIR}/icon.svg")
foreach(size IN LISTS BRIXEL_ICON_SIZES)
  list(APPEND BRIXEL_ICON_FILES "${BRIXEL_ICON_DIR}/${size}.png")
endforeach()
add_custom_command(
  OUTPUT ${BRIXEL_ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${BRIXEL_ICON_DIR}"
  COMMAND make_icon "${BRIXEL_ICON_DIR}"
  DEPENDS make_icon
  COMMENT "Drawing the icon")
add_custom_target(brixel_icon ALL DEPENDS ${BRIXEL_ICON_FILES})

install(FILES data/keys.txt data/about.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/brixel-ai)
install(FILES data/${BRIXEL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/${BRIXEL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS BRIXEL_ICON_SIZES)
  install(FILES "${BRIXEL_ICON_DIR}/${size}.png"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${BRIXEL_APP_ID}.png)
endforeach()
install(FILES "${BRIXEL_ICON_DIR}/icon.svg"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${BRIXEL_APP_ID}.svg)
install(FILES data/brixel-ai.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# Shows a page as the headless twin draws it, for the install check.
if(BRIXEL_TESTS)
  add_executable(render_page tools/render_page.cpp)
  target_link_libraries(render_page PRIVATE brixel_game brixel_headless)
endif()

# Makes the screenshots in screenshots/ (tools/make_screenshots.sh). The
# test runs its sessions into a scratch folder, so that a change to the game
# that breaks a session shows up before the pictures are made again.
add_executable(make_screenshots EXCLUDE_FROM_ALL tools/make_screenshots.cpp)
target_link_libraries(make_screenshots PRIVATE brixel_game brixel_headless brixel_png)
if(BRIXEL_TESTS)
  set_target_properties(make_screenshots PROPERTIES EXCLUDE_FROM_ALL OFF)
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/screenshot_sessions")
  add_test(NAME screenshot_sessions
    COMMAND sh -c "rm -f Results.txt && exec \"$0\" ." $<TARGET_FILE:make_screenshots>
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/screenshot_sessions")
endif()

# The fuzz targets (the page viewer, the replay reader) need clang's
# libFuzzer, so they live in a build of their own (tests/system/fuzz_*.sh),
# never in the g++ build.
option(BRIXEL_FUZZ "Build the libFuzzer targets (clang, with -fsanitize=fuzzer-no-link in the flags)" OFF)
if(BRIXEL_FUZZ)
  # Neither needs the window, whose network client is slow to build with
  # the sanitizers: the twin stands where the window would be.
  add_executable(viewer_fuzz tests/fuzz/viewer_fuzz.cpp src/server/faceless.cpp)
  target_link_libraries(viewer_fuzz PRIVATE brixel_game_faceless brixel_twin)
  target_link_options(viewer_fuzz PRIVATE -fsanitize=fuzzer)
  add_executable(stream_fuzz tests/fuzz/stream_fuzz.cpp)
  target_link_libraries(stream_fuzz PRIVATE brixel_faceless)
  target_link_options(stream_fuzz PRIVATE -fsanitize=fuzzer)
endif()
