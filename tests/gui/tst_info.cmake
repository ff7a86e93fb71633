# The banner once more at twice the pixel density, where the stored picture is shown as it is.
add_test(NAME tst_info_scaled COMMAND tst_info bannerShownAtControlSize)
set_tests_properties(tst_info_scaled PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2;TZ=Europe/Berlin;LANG=C.UTF-8;LC_ALL=C.UTF-8")
