get_property(_kronel_rc GLOBAL PROPERTY KRONEL_WINDOWS_RESOURCES)
get_filename_component(_kronel_rc_dir ${_kronel_rc} DIRECTORY)
target_compile_definitions(tst_settings PRIVATE KRONEL_WINDOWS_RC="${_kronel_rc}"
                                                KRONEL_WINDOWS_MANIFEST="${_kronel_rc_dir}/Kronel.manifest")

# Root ignores file permissions, so the refused-write cases that rely on them run again as "nobody".
# Windows has no such user: there the cases say why they skip.
if(WIN32)
  add_test(NAME tst_settings_unprivileged COMMAND tst_settings refusedWriteIsReportedOnce)
else()
  add_test(NAME tst_settings_unprivileged
           COMMAND sh -c "if [ \"$(id -u)\" -eq 0 ]; then exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" \"$1\"; else exec \"$0\" \"$1\"; fi"
                   $<TARGET_FILE:tst_settings> refusedWriteIsReportedOnce)
endif()
set_tests_properties(tst_settings_unprivileged PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin;LANG=C.UTF-8;LC_ALL=C.UTF-8;TMPDIR=/tmp")
