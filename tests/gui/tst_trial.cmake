# The window once more under an English locale: what it shows must not follow LANG. Its screen is
# smaller than the window would like, which must cap it.
add_test(NAME tst_trial_en_US COMMAND tst_trial)
kronel_english_environment(tst_trial_en_US "KRONEL_TEST_SCREEN=1024x768")
kronel_uses_built_help(tst_trial)
