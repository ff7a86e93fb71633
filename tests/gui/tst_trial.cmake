# The window once more under an English locale: what it shows must not follow LANG. Its screen is
# smaller than the window would like, which must cap it.
add_test(NAME tst_trial_en_US COMMAND tst_trial)
set_tests_properties(tst_trial_en_US PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin;LANG=en_US.UTF-8;LC_ALL=en_US.UTF-8;KRONEL_TEST_SCREEN=1024x768")
# A Windows program takes no LANG; under Wine it only makes the Linux side's file names ASCII, so
# germanWhateverLang's change run counts 1.202 entries there instead of 1.203. As tst_filelist_en_US.
if(WIN32)
  set_tests_properties(tst_trial_en_US PROPERTIES DISABLED ON)
endif()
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
