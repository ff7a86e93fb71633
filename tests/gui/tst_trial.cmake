# The window once more under an English locale: what it shows must not follow LANG.
add_test(NAME tst_trial_en_US COMMAND tst_trial)
set_tests_properties(tst_trial_en_US PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin;LANG=en_US.UTF-8;LC_ALL=en_US.UTF-8")
