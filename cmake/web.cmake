# The browser page: the program as WebAssembly in one self-contained HTML file,
# with its pages built in where an installed game keeps them.

set(BRIXEL_WEB_PREFIX "/usr")
set(BRIXEL_WEB_EXE "${BRIXEL_WEB_PREFIX}/${CMAKE_INSTALL_BINDIR}/brixel-ai")
set(BRIXEL_WEB_DATA "${BRIXEL_WEB_PREFIX}/${CMAKE_INSTALL_DATADIR}/brixel-ai")
target_compile_definitions(brixel_face PRIVATE BRIXEL_WEB_EXE="${BRIXEL_WEB_EXE}")

set(BRIXEL_WEB_SHELL "${CMAKE_SOURCE_DIR}/src/platform/web/page.html")
# The page's scripts, one module per concern, go into the page ahead of the
# game's own script, outside the game's module: they outlive each game.
# page.js, which puts the others together, comes last.
set(BRIXEL_WEB_SCRIPTS storage replays canvas layout touch pads history focus haptics online page)
# They go in without the lines only their readers need (tools/strip_script.js).
find_program(BRIXEL_NODE NAMES node nodejs REQUIRED)
set(stripped_scripts "")
foreach(script IN LISTS BRIXEL_WEB_SCRIPTS)
  set(source "${CMAKE_SOURCE_DIR}/src/platform/web/${script}.js")
  set(stripped "${CMAKE_BINARY_DIR}/scripts/${script}.js")
  add_custom_command(
    OUTPUT "${stripped}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/scripts"
    COMMAND "${BRIXEL_NODE}" "${CMAKE_SOURCE_DIR}/tools/strip_script.js" "${source}" "${stripped}"
    DEPENDS "${source}" "${CMAKE_SOURCE_DIR}/tools/strip_script.js")
  list(APPEND stripped_scripts "${stripped}")
endforeach()
add_custom_target(brixel_web_scripts DEPENDS ${stripped_scripts})
add_dependencies(brixel-ai brixel_web_scripts)
set(BRIXEL_WEB_SCRIPTS ${stripped_scripts})
set(BRIXEL_WEB_SCRIPT_OPTIONS ${BRIXEL_WEB_SCRIPTS})
list(TRANSFORM BRIXEL_WEB_SCRIPT_OPTIONS PREPEND "SHELL:--extern-pre-js ")
set_target_properties(brixel-ai PROPERTIES SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}" LINK_DEPENDS
  "${BRIXEL_WEB_SHELL};${BRIXEL_WEB_SCRIPTS};${CMAKE_SOURCE_DIR}/src/platform/web/audio.js;${CMAKE_SOURCE_DIR}/data/keys.txt;${CMAKE_SOURCE_DIR}/data/about.txt")
target_link_options(brixel-ai PRIVATE
  # The game's loops block and poll; these let their waits yield to the page.
  "-sASYNCIFY=1"
  "-sASYNCIFY_STACK_SIZE=65536"
  # The game online's connection (link.cpp).
  "-lwebsocket.js"
  "-sSINGLE_FILE=1"
  # The page makes a fresh game to play again, as a new start of the program.
  "-sMODULARIZE=1"
  "-sEXPORT_NAME=createBrixel"
  # The picture grows with the screen.
  "-sALLOW_MEMORY_GROWTH=1"
  "-sENVIRONMENT=web"
  "-sMINIFY_HTML=0"
  "-sEXPORTED_RUNTIME_METHODS=['FS','ccall']"
  ${BRIXEL_WEB_SCRIPT_OPTIONS}
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/src/platform/web/audio.js"
  "SHELL:--shell-file ${BRIXEL_WEB_SHELL}"
  "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/data/keys.txt@${BRIXEL_WEB_DATA}/keys.txt"
  "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/data/about.txt@${BRIXEL_WEB_DATA}/about.txt")
