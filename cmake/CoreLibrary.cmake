# lomaru_core_library(NAME DEPENDS...): the library of one core/ folder, made of
# every .cpp file in it (an interface library while the folder has none yet).
function(lomaru_core_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# lomaru_embed_text(TARGET SYMBOL NAMESPACE FILE): compiles FILE's text into
# TARGET as `const char SYMBOL[]` in NAMESPACE, rebuilt when the file changes.
function(lomaru_embed_text target symbol namespace input)
  set(output ${CMAKE_BINARY_DIR}/generated/${target}_${symbol}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol} -DNAMESPACE=${namespace}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
    COMMENT "Embedding ${input}")
  target_sources(${target} PRIVATE ${output})
endfunction()
