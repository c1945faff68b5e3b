# The browser page: the program as WebAssembly in one self-contained HTML file,
# with its pages built in where an installed game keeps them.

set(BRIXEL_WEB_PREFIX "/usr")
set(BRIXEL_WEB_EXE "${BRIXEL_WEB_PREFIX}/${CMAKE_INSTALL_BINDIR}/brixel-ai")
set(BRIXEL_WEB_DATA "${BRIXEL_WEB_PREFIX}/${CMAKE_INSTALL_DATADIR}/brixel-ai")
target_compile_definitions(brixel_face PRIVATE BRIXEL_WEB_EXE="${BRIXEL_WEB_EXE}")

set(BRIXEL_WEB_SHELL "${CMAKE_SOURCE_DIR}/src/platform/web/page.html")
set_target_properties(brixel-ai PROPERTIES SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}" LINK_DEPENDS
  "${BRIXEL_WEB_SHELL};${CMAKE_SOURCE_DIR}/src/platform/web/storage.js;${CMAKE_SOURCE_DIR}/data/keys.txt;${CMAKE_SOURCE_DIR}/data/about.txt")
target_link_options(brixel-ai PRIVATE
  # The game's loops block and poll; these let their waits yield to the page.
  "-sASYNCIFY=1"
  "-sASYNCIFY_STACK_SIZE=65536"
  "-sSINGLE_FILE=1"
  # The page makes a fresh game to play again, as a new start of the program.
  "-sMODULARIZE=1"
  "-sEXPORT_NAME=createBrixel"
  # The picture grows with the screen.
  "-sALLOW_MEMORY_GROWTH=1"
  "-sENVIRONMENT=web"
  "-sMINIFY_HTML=0"
  "-sEXPORTED_RUNTIME_METHODS=['FS']"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/src/platform/web/storage.js"
  "SHELL:--shell-file ${BRIXEL_WEB_SHELL}"
  "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/data/keys.txt@${BRIXEL_WEB_DATA}/keys.txt"
  "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/data/about.txt@${BRIXEL_WEB_DATA}/about.txt")
