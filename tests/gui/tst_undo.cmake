# The help page as the build lays it out beside the program; under Wine the build folder is on drive Z:.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  target_compile_definitions(tst_undo PRIVATE KRONEL_BUILT_HELP="Z:${CMAKE_BINARY_DIR}/app/Hilfe/")
else()
  target_compile_definitions(tst_undo PRIVATE KRONEL_BUILT_HELP="${CMAKE_BINARY_DIR}/app/Hilfe/")
endif()
if(TARGET kronel_help)
  add_dependencies(tst_undo kronel_help)
endif()
