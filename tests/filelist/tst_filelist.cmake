# The name order once more in an English environment; it must be German there too.
add_test(NAME tst_filelist_en_US COMMAND tst_filelist nameOrderIsGerman)
set_tests_properties(tst_filelist_en_US PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin;LANG=en_US.UTF-8;LC_ALL=en_US.UTF-8")
# A Windows program takes no LANG; under Wine it only makes the Linux side's file names ASCII.
if(WIN32)
  set_tests_properties(tst_filelist_en_US PROPERTIES DISABLED ON)
endif()
