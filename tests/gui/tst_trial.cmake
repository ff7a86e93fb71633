# The window once more under an English locale: what it shows must not follow LANG. Its screen is
# smaller than the window would like, which must cap it.
add_test(NAME tst_trial_en_US COMMAND tst_trial)
kronel_english_environment(tst_trial_en_US "KRONEL_TEST_SCREEN=1024x768")
# The help page as the build lays it out beside the program.
# Under Wine the build folder is on drive Z:.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  target_compile_definitions(tst_trial PRIVATE KRONEL_BUILT_HELP="Z:${CMAKE_BINARY_DIR}/app/Hilfe/")
else()
  target_compile_definitions(tst_trial PRIVATE KRONEL_BUILT_HELP="${CMAKE_BINARY_DIR}/app/Hilfe/")
endif()
if(TARGET kronel_help)
  add_dependencies(tst_trial kronel_help)
endif()
