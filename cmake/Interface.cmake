# Build steps that turn the interface and the content into the asset pack.
find_program(NODE node REQUIRED)
find_program(NPM npm REQUIRED)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(LOMARU_UI_DIR ${PROJECT_SOURCE_DIR}/ui)
set(LOMARU_UI_DIST ${CMAKE_BINARY_DIR}/ui-dist)
set(LOMARU_CATALOG_JSON ${CMAKE_BINARY_DIR}/command-catalog.json)
set(LOMARU_BRIDGE_CLIENT ${LOMARU_UI_DIR}/src/bridge/generated/commands.ts)
set(LOMARU_ASSET_PACK ${CMAKE_BINARY_DIR}/assets.pack)

# The lists both sides share, generated from one data file each: the C++
# settings keys header (into the build tree) and the interface's modules.
set(LOMARU_SHARED_LISTS_HEADER ${CMAKE_BINARY_DIR}/generated/core/app/settings_keys.h)
set(LOMARU_SHARED_LISTS_TS_DIR ${LOMARU_UI_DIR}/src/app/generated)
set(LOMARU_SHARED_LISTS_TS ${LOMARU_SHARED_LISTS_TS_DIR}/settingsKeys.ts ${LOMARU_SHARED_LISTS_TS_DIR}/languageRegistry.ts)
add_custom_command(
  OUTPUT ${LOMARU_SHARED_LISTS_HEADER} ${LOMARU_SHARED_LISTS_TS}
  COMMAND ${NODE} ${PROJECT_SOURCE_DIR}/tools/gen_shared_lists.mjs ${PROJECT_SOURCE_DIR}/data
          ${LOMARU_SHARED_LISTS_HEADER} ${LOMARU_SHARED_LISTS_TS_DIR}
  DEPENDS ${PROJECT_SOURCE_DIR}/data/languages.json ${PROJECT_SOURCE_DIR}/data/settings_keys.json
          ${PROJECT_SOURCE_DIR}/tools/gen_shared_lists.mjs
  COMMENT "Generating the shared lists")
add_custom_target(lomaru_shared_lists DEPENDS ${LOMARU_SHARED_LISTS_HEADER} ${LOMARU_SHARED_LISTS_TS})
