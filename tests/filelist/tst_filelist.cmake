# The name order once more in an English environment; it must be German there too.
add_test(NAME tst_filelist_en_US COMMAND tst_filelist nameOrderIsGerman)
kronel_english_environment(tst_filelist_en_US "")
