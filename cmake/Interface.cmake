# Build steps that turn the interface and the content into the asset pack.
find_program(NODE node REQUIRED)
find_program(NPM npm REQUIRED)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(LOMARU_UI_DIR ${PROJECT_SOURCE_DIR}/ui)
set(LOMARU_UI_DIST ${CMAKE_BINARY_DIR}/ui-dist)
set(LOMARU_CATALOG_JSON ${CMAKE_BINARY_DIR}/command-catalog.json)
set(LOMARU_BRIDGE_CLIENT ${LOMARU_UI_DIR}/src/bridge/generated/commands.ts)
set(LOMARU_ASSET_PACK ${CMAKE_BINARY_DIR}/assets.pack)
