# The content build. The content compiler turns data/curriculum into the
# thirteen curriculum databases (embedded under assets/databases/), and into the
# compiled catalog and content manifest, which lomaru_core_content carries.
# The step reruns only when a curriculum file or the compiler changes. Every
# unit is finished, so a warning of the course checks fails the build.
add_subdirectory(${PROJECT_SOURCE_DIR}/tools/content_compiler ${CMAKE_BINARY_DIR}/tools/content_compiler)

set(LOMARU_CONTENT_OUT ${CMAKE_BINARY_DIR}/content)
set(LOMARU_CONTENT_DIR ${LOMARU_CONTENT_OUT}/databases)
set(LOMARU_CONTENT_STAMP ${LOMARU_CONTENT_OUT}/content.stamp)
set(LOMARU_CONTENT_SOURCE ${LOMARU_CONTENT_OUT}/compiled_content.cpp)
set(LOMARU_CONTENT_MANIFEST ${LOMARU_CONTENT_OUT}/content-manifest.json)

file(GLOB_RECURSE LOMARU_CURRICULUM_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/curriculum/*)
add_custom_command(
  OUTPUT ${LOMARU_CONTENT_STAMP} ${LOMARU_CONTENT_SOURCE} ${LOMARU_CONTENT_MANIFEST}
  COMMAND lomaru_content_compiler --source ${PROJECT_SOURCE_DIR}/data/curriculum
          --databases ${LOMARU_CONTENT_DIR} --generated ${LOMARU_CONTENT_SOURCE}
          --manifest ${LOMARU_CONTENT_MANIFEST} --stamp ${LOMARU_CONTENT_STAMP}
          --warnings-as-errors-through-unit 6
  DEPENDS lomaru_content_compiler ${LOMARU_CURRICULUM_SOURCES}
  COMMENT "Compiling the curriculum")

add_library(lomaru_content_data STATIC ${LOMARU_CONTENT_SOURCE})
target_link_libraries(lomaru_core_content PUBLIC lomaru_content_data)
